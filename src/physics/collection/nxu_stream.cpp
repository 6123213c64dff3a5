/*
 * Supplies the default forms of the stream interfaces and turns a format number into a concrete
 * stream. The global factories handle formats 0 and 1 themselves and pass higher numbers on to
 * NxuStreamFactory, which has its own rules for 0 to 2. Streams that must be opened first go
 * through one helper, so a caller gets either a ready stream or null. The caller owns what it gets
 * and hands it back through releaseStream.
 */
#include "physics/collection/nxu_stream.h"

#include "physics/collection/nxu_ascii_stream.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/ph_streams.h"

// ---- the interfaces' shared forms ----

NxuInputStream& NxuInputStream::readVector(px::vec3& value, const char*)
{
    // Works in place, so an override has to fill `value` before it calls this form; called alone,
    // it would only alter what the caller already had there.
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

namespace {

// A new stream that `open` readies; destroyed (null) when it fails.
template <class Stream, class Open>
Stream* opened(Open open)
{
    // `open` gets the concrete type, so a caller can use members the interfaces lack, such as
    // set_format, before the pointer is widened to its base.
    Stream* stream = new Stream;
    if (open(*stream))
        return stream;
    delete stream;
    return nullptr;
}

} // namespace

NxuInputStream* get_input_stream(u32 format, const char* path, const ph_file_data* block)
{
    // The compare is unsigned: a format of -1 cast to u32 is 0xFFFFFFFF, goes on to
    // NxuStreamFactory and ends as null there.
    if (format > nxu_binary_native)
        return NxuStreamFactory::getInputStream(format, path, 0, block);
    return opened<cnxph_binary_stream>([&](cnxph_binary_stream& s) {
        s.set_format(format);
        return s.openFile(path, 0, block);
    });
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
    // Text has to be tested before the range check below, which would turn 3 away as greater than
    // 2.
    if (format == nxu_ascii)
        return opened<NxuAsciiStream>([&](NxuAsciiStream& s) { return s.openFile(path, 0, nullptr); });
    if (format > nxu_binary_swapped)
        return nullptr;
    return opened<NxuBinaryStream>([&](NxuBinaryStream& s) {
        // The format asked for does not choose the byte order: a request for 0 that meets swapped
        // data ends as format 2, and a request for 2 that meets native data ends as 1. The order
        // is asked for only after the open has succeeded.
        if (!s.openFile(path, 0, block))
            return false;
        s.set_format(s.byte_swapped() ? nxu_binary_swapped : nxu_binary_native);
        return true;
    });
}

NxuOutputStream* getOutputStream(u32 format, const char* path)
{
    if (format == nxu_ascii)
        return opened<NxuAsciiStream>([&](NxuAsciiStream& s) { return s.openFile(path, 1, nullptr); });
    if (format > nxu_binary_swapped)
        return nullptr;
    return opened<NxuBinaryStream>([&](NxuBinaryStream& s) {
        s.set_byte_swap(format == nxu_binary_swapped);
        // Format 0 is recorded as 1, so a stream from here reports 1 or 2, as on the input side.
        s.set_format(format == nxu_binary ? nxu_binary_native : format);
        return s.openFile(path, 1, nullptr);
    });
}

NxuInputStream* getInputStream(u32 format, FILE* file, const ph_file_data*)
{
    if (format != nxu_ascii)
        return nullptr;
    return opened<NxuAsciiStream>([&](NxuAsciiStream& s) { return s.setFilePointer(file, 0); });
}

NxuOutputStream* getOutputStream(u32 format, FILE* file)
{
    if (format != nxu_ascii)
        return nullptr;
    return opened<NxuAsciiStream>([&](NxuAsciiStream& s) { return s.setFilePointer(file, 1); });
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
