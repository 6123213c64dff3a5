/*
 * Copies a token list with extra tokens at its front or back and closes the copy with a
 * terminator.
 */
#include "game/records/type_tokens.h"

#include <initializer_list>

namespace {

bool is_terminator(const u_token& token)
{
    // Both parts count: a nameless token with a non-zero value is copied like the others.
    return token.name == nullptr && token.value == 0;
}

// `front`, the tokens of `tokens` before its terminator, `back`, then the
// terminator.
void extend_tokens(const u_vector<u_token>& tokens, std::initializer_list<u_token> front,
                   std::initializer_list<u_token> back, u_vector<u_token>& extended)
{
    // Three tokens and a terminator give size 4 and body 3; with "any" at the back, 0 + 3 + 1 + 1
    // = 5 places are reserved. A list without a terminator is copied whole.
    u32 body = tokens.size();
    if (body > 0 && is_terminator(tokens.back()))
        --body;
    // Emptied before the tokens are copied, so `tokens` and `extended` must not be the same
    // vector.
    extended.release();
    grown(extended.reserve(u32(front.size() + body + back.size() + 1)), "extended tokens");
    const auto append = [&](const u_token& token) { return grown(extended.push_back(token), "extended tokens"); };
    for (const u_token& token : front)
        append(token);
    for (u32 i = 0; i < body; ++i)
        append(tokens[i]);
    for (const u_token& token : back)
        append(token);
    // A full list gives up its last token so that it stays terminated.
    if (!append(u_token{nullptr, 0}) && !extended.empty())
        extended.back() = u_token{nullptr, 0};
}

} // namespace

void extend_hit_type_tokens(const u_vector<u_token>& tokens, u_vector<u_token>& extended)
{
    extend_tokens(tokens, {}, {{"any", hit_type_any}}, extended);
}

void extend_hud_particles_tokens(const u_vector<u_token>& tokens, u_vector<u_token>& extended)
{
    extend_tokens(tokens, {{"All", hud_particles_all}, {"Controlled", hud_particles_controlled}}, {}, extended);
}
