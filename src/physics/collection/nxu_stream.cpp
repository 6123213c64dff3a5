#include "physics/collection/nxu_stream.h"

#include "physics/collection/nxu_ascii_stream.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/ph_streams.h"

// ---- the interfaces' shared forms ----

NxuInputStream& NxuInputStream::readVector(px::vec3& value, const char*)
{
    maya_cdt(value);
    return *this;
}

NxuInputStream& NxuInputStream::readQuat(px::quat& value, const char*)
{
    maya_cdt(value);
    return *this;
}

NxuInputStream& NxuInputStream::readMatrix(nx_mat44& value, const char*)
{
    maya_cdt(value);
    return *this;
}

NxuInputStream& NxuInputStream::readFlags(u32& value, NxuEnumType, const char* name)
{
    return readDword(value, name);
}

NxuInputStream& NxuInputStream::readEnum(u32& value, NxuEnumType, const char* name)
{
    return readDword(value, name);
}

NxuOutputStream& NxuOutputStream::storeFlags(u32 value, NxuEnumType, const char* name)
{
    return storeDword(value, name);
}

NxuOutputStream& NxuOutputStream::storeEnum(u32 value, NxuEnumType, const char* name)
{
    return storeDword(value, name);
}

// ---- factories ----

NxuInputStream* get_input_stream(u32 format, const char* path, const ph_file_data* block)
{
    if (format > nxu_binary_native)
        return NxuStreamFactory::getInputStream(format, path, 0, block);
    cnxph_binary_stream* stream = new cnxph_binary_stream;
    if (!stream->openFile(path, 0, block)) {
        delete stream;
        return nullptr;
    }
    stream->set_format(format);
    return stream;
}

NxuOutputStream* get_output_stream(u32 format, const char* path)
{
    if (format > nxu_binary_native)
        return NxuStreamFactory::getOutputStream(format, path);
    cnxph_binary_stream* stream = new cnxph_binary_stream;
    stream->set_format(format);
    stream->setSDKVersion(nxu_sdk::current);
    return stream;
}

const char* generate_pbi_ext(int flag)
{
    return flag ? ".pbi33x" : ".pbi_xbox";
}

u32 get_output_binary_format(u32 format)
{
    return format == 0 ? 1 : 0;
}

namespace NxuStreamFactory {

NxuInputStream* getInputStream(u32 format, const char* path, int, const ph_file_data* block)
{
    if (format == nxu_ascii) {
        NxuAsciiStream* text = new NxuAsciiStream;
        if (text->openFile(path, 0, nullptr))
            return text;
        delete text;
        return nullptr;
    }
    if (format > nxu_binary_swapped)
        return nullptr;
    NxuBinaryStream* stream = new NxuBinaryStream;
    if (!stream->openFile(path, 0, block)) {
        delete stream;
        return nullptr;
    }
    stream->set_format(stream->byte_swapped() ? nxu_binary_swapped : nxu_binary_native);
    return stream;
}

NxuOutputStream* getOutputStream(u32 format, const char* path)
{
    if (format == nxu_ascii) {
        NxuAsciiStream* text = new NxuAsciiStream;
        text->setSDKVersion(nxu_sdk::current);
        if (text->openFile(path, 1, nullptr))
            return text;
        delete text;
        return nullptr;
    }
    if (format > nxu_binary_swapped)
        return nullptr;
    NxuBinaryStream* stream = new NxuBinaryStream;
    stream->set_byte_swap(format == nxu_binary_swapped);
    stream->set_format(format == nxu_binary ? nxu_binary_native : format);
    if (!stream->openFile(path, 1, nullptr)) {
        delete stream;
        return nullptr;
    }
    return stream;
}

NxuInputStream* getInputStream(u32 format, FILE* file, const ph_file_data*)
{
    if (format != nxu_ascii)
        return nullptr;
    NxuAsciiStream* text = new NxuAsciiStream;
    if (text->setFilePointer(file, 0))
        return text;
    delete text;
    return nullptr;
}

NxuOutputStream* getOutputStream(u32 format, FILE* file)
{
    if (format != nxu_ascii)
        return nullptr;
    NxuAsciiStream* text = new NxuAsciiStream;
    text->setSDKVersion(nxu_sdk::current);
    if (text->setFilePointer(file, 1))
        return text;
    delete text;
    return nullptr;
}

void releaseStream(NxuInputStream* stream)
{
    delete stream;
}

void releaseStream(NxuOutputStream* stream)
{
    delete stream;
}

} // namespace NxuStreamFactory
