#pragma once
// NxuAsciiStream: the text dump of a collection (format 3), one line per
// field, indented by one tab per open section (see nxu_stream.h for the
// family). Output only: every read leaves its destination unchanged.
//
// Lines: "name: value" with printf's %d and %f (dwords print signed, bools
// as true or false); buffers print their name line, then, one level
// deeper, lines of at most 10 values each followed by a space (a trailing
// part of an element is not printed). A header prints "name:" and opens a
// section; endSection closes it. Each line's text is formatted into 1,024
// characters: a longer one is cut there.

#include "physics/collection/nxu_stream.h"

class NxuAsciiStream final : public NxuFileStream, public NxuInputStream, public NxuOutputStream {
public:
    NxuAsciiStream() = default;
    ~NxuAsciiStream() override;

    // Writing only: opens the path with "w" (closing a file held before).
    bool openFile(const char* path, int for_writing, const ph_file_data* block) override;
    // Writing only: takes a file the caller keeps open and closes.
    bool setFilePointer(FILE* file, int for_writing);
    // Closes the file when the stream opened it.
    void closeFile() override;

    // ---- input: reads nothing ----
    u32 getFormat() const override { return m_format; }
    u32 getSDKVersion() const override { return m_sdk_version; }
    NxuInputStream& readBool(s32&, const char*) override { return *this; }
    NxuInputStream& readByte(u8&, const char*) override { return *this; }
    NxuInputStream& readWord(u16&, const char*) override { return *this; }
    NxuInputStream& readDword(u32&, const char*) override { return *this; }
    NxuInputStream& readFloat(float&, const char*) override { return *this; }
    NxuInputStream& readDouble(double&, const char*) override { return *this; }
    NxuInputStream& readByteBuffer(void*, u32, const char*) override { return *this; }
    NxuInputStream& readWordBuffer(u16*, u32, const char*) override { return *this; }
    NxuInputStream& readDwordBuffer(u32*, u32, const char*) override { return *this; }
    NxuInputStream& readFloatBuffer(float*, u32, const char*) override { return *this; }
    NxuInputStream& readDoubleBuffer(double*, u32, const char*) override { return *this; }
    NxuInputStream& readCharBuffer(char*, u32, const char*) override { return *this; }
    NxuInputStream& readHeader(NxuFormatHeader&) override { return *this; }
    NxuInputStream& skip() override { return *this; }
    NxuInputStream& readVector(px::vec3&, const char*) override { return *this; }
    NxuInputStream& readQuat(px::quat&, const char*) override { return *this; }
    // Zeroes the rotation and the fourth component of its columns.
    NxuInputStream& readMatrix(nx_mat44& value, const char* name) override;
    NxuInputStream& readParameter(NxuParameterData&, const char*) override { return *this; }

    // ---- output ----
    void flush() override;
    void setSDKVersion(u32 version) override { m_sdk_version = version; }
    NxuOutputStream& storeBool(s32 value, const char* name) override;
    NxuOutputStream& storeByte(u8 value, const char* name) override;
    NxuOutputStream& storeWord(u16 value, const char* name) override;
    NxuOutputStream& storeS16(s16 value, const char* name) override;
    NxuOutputStream& storeDword(u32 value, const char* name) override;
    NxuOutputStream& storeFloat(float value, const char* name) override;
    NxuOutputStream& storeDouble(double value, const char* name) override;
    NxuOutputStream& storeBuffer(const void* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeWordBuffer(const u16* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeDwordBuffer(const u32* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeFloatBuffer(const float* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeDoubleBuffer(const double* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeCharBuffer(const char* text, u32 bytes, const char* name) override;
    NxuOutputStream& storeHeader(const NxuFormatHeader& header) override;
    NxuOutputStream& endSection() override;
    NxuOutputStream& storeVector(const px::vec3& value, const char* name) override;
    NxuOutputStream& storeQuat(const px::quat& value, const char* name) override;
    NxuOutputStream& storeMatrix(const nx_mat44& value, const char* name) override;
    NxuOutputStream& storeParameter(const NxuParameterData& value, const char* name) override;

    s32 indentation() const { return m_indentation; }

private:
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The name line, then the values ten to a line one level deeper.
    template <class T, class Print>
    void values(const char* name, const T* data, u32 count, Print print);

    FILE* m_file = nullptr;
    char m_path[1024] = {};
    u32 m_mode = 0;
    s32 m_indentation = 0;
    char m_line[1024] = {};
    u32 m_sdk_version = nxu_sdk::current;
    u32 m_format = nxu_ascii;
};
