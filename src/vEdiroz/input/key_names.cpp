// The names of the key codes. Keyboard keys carry the scan codes of the
// classic PC keyboard layout, so bindings written by one keyboard driver read
// the same on another.

#include "vEdiroz/input/input.h"

// Pairs each input name with its numeric code in one flat table, so keyboard, mouse and pad inputs
// share a single number space and no code appears twice. Keys from the extended part of the
// keyboard carry the base scan code plus 128: kRETURN is 28 and kNUMPADENTER is 28 + 128 = 156,
// just as kLCONTROL 29 gives kRCONTROL 157. Mouse buttons start at 240 and the pad entries run
// from 257 to 272, so a code does not fit in a byte. The order is not strictly by code (kPAUSE,
// 197, follows kAPPS, 221), which rules out a binary search. The null name marks the end and must
// stay last; its 0 is no key's code.
const u_token key_names[] = {
    {"kESCAPE", 1}, {"k1", 2}, {"k2", 3}, {"k3", 4}, {"k4", 5}, {"k5", 6}, {"k6", 7},
    {"k7", 8}, {"k8", 9}, {"k9", 10}, {"k0", 11}, {"kMINUS", 12}, {"kEQUALS", 13},
    {"kBACK", 14}, {"kTAB", 15}, {"kQ", 16}, {"kW", 17}, {"kE", 18}, {"kR", 19},
    {"kT", 20}, {"kY", 21}, {"kU", 22}, {"kI", 23}, {"kO", 24}, {"kP", 25},
    {"kLBRACKET", 26}, {"kRBRACKET", 27}, {"kRETURN", 28}, {"kLCONTROL", 29}, {"kA", 30},
    {"kS", 31}, {"kD", 32}, {"kF", 33}, {"kG", 34}, {"kH", 35}, {"kJ", 36}, {"kK", 37},
    {"kL", 38}, {"kSEMICOLON", 39}, {"kAPOSTROPHE", 40}, {"kGRAVE", 41}, {"kLSHIFT", 42},
    {"kBACKSLASH", 43}, {"kZ", 44}, {"kX", 45}, {"kC", 46}, {"kV", 47}, {"kB", 48},
    {"kN", 49}, {"kM", 50}, {"kCOMMA", 51}, {"kPERIOD", 52}, {"kSLASH", 53},
    {"kRSHIFT", 54}, {"kMULTIPLY", 55}, {"kLMENU", 56}, {"kSPACE", 57}, {"kCAPITAL", 58},
    {"kF1", 59}, {"kF2", 60}, {"kF3", 61}, {"kF4", 62}, {"kF5", 63}, {"kF6", 64},
    {"kF7", 65}, {"kF8", 66}, {"kF9", 67}, {"kF10", 68}, {"kNUMLOCK", 69}, {"kSCROLL", 70},
    {"kNUMPAD7", 71}, {"kNUMPAD8", 72}, {"kNUMPAD9", 73}, {"kSUBTRACT", 74},
    {"kNUMPAD4", 75}, {"kNUMPAD5", 76}, {"kNUMPAD6", 77}, {"kADD", 78}, {"kNUMPAD1", 79},
    {"kNUMPAD2", 80}, {"kNUMPAD3", 81}, {"kNUMPAD0", 82}, {"kDECIMAL", 83}, {"kF11", 87},
    {"kF12", 88}, {"kF13", 100}, {"kF14", 101}, {"kF15", 102}, {"kKANA", 112},
    {"kCONVERT", 121}, {"kNOCONVERT", 123}, {"kYEN", 125}, {"kNUMPADEQUALS", 141},
    {"kCIRCUMFLEX", 144}, {"kAT", 145}, {"kCOLON", 146}, {"kUNDERLINE", 147},
    {"kKANJI", 148}, {"kSTOP", 149}, {"kAX", 150}, {"kUNLABELED", 151},
    {"kNUMPADENTER", 156}, {"kRCONTROL", 157}, {"kNUMPADCOMMA", 179}, {"kDIVIDE", 181},
    {"kSYSRQ", 183}, {"kRMENU", 184}, {"kHOME", 199}, {"kUP", 200}, {"kPRIOR", 201},
    {"kLEFT", 203}, {"kRIGHT", 205}, {"kEND", 207}, {"kDOWN", 208}, {"kNEXT", 209},
    {"kINSERT", 210}, {"kDELETE", 211}, {"kLWIN", 219}, {"kRWIN", 220}, {"kAPPS", 221},
    {"kPAUSE", 197},
    {"mouse0", 240}, {"mouse1", 241}, {"mouse2", 242}, {"mouse3", 243}, {"mouse4", 244},
    {"mouse5", 245}, {"mouse6", 246}, {"mouse7", 247},
    {"kinect_go_back", 250}, {"kinect_pause", 251}, {"kinect_play", 252},
    {"x_dpad_up", 257}, {"x_dpad_down", 258}, {"x_dpad_left", 259}, {"x_dpad_right", 260},
    {"x_start", 261}, {"x_back", 262}, {"x_left_thumb", 263}, {"x_right_thumb", 264},
    {"x_left_shoulder", 265}, {"x_right_shoulder", 266}, {"x_a", 267}, {"x_b", 268},
    {"x_x", 269}, {"x_y", 270}, {"x_left_trigger", 271}, {"x_right_trigger", 272},
    {nullptr, 0},
};
