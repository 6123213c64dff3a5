#include "core/fs/os_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fs/compression.h"
#include "core/fs/formatted_text.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"

namespace {

constexpr const char bundle_marker[] = "@bundle/";
constexpr u32 bundle_marker_length = sizeof(bundle_marker) - 1;
constexpr const char* temp_suffix = ".tmp";
// Largest file the safe calls read: readers address their bytes with
// signed 32-bit positions, and the buffer gets the storages' slack after it.
constexpr u64 safe_file_limit = 0x7FFFFFFFu - 16 - 128;

// Writes first + second into out; false (out empty, logged) when the result
// does not fit. Never cuts a path: a cut path names another file.
bool join(char* out, u32 size, const char* first, const char* second)
{
    const int length = snprintf(out, size, "%s%s", first, second);
    if (length >= 0 && u32(length) < size)
        return true;
    rlog("! path too long (%u characters at most): '%s%s'", size - 1, first, second);
    out[0] = 0;
    return false;
}

bool copy_path(char* out, u32 size, const char* path)
{
    return join(out, size, path, "");
}

// Closes a descriptor on every way out of a function.
class descriptor {
public:
    explicit descriptor(int fd) : m_fd(fd) {}
    ~descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Microseconds of every read so far. Each read adds its share to the
// millisecond count vfs::rtime from the interval of the total it covers, so
// short reads are not lost to rounding and no lock is needed.
std::atomic<u64> s_read_us{0};

void count_read_time(std::chrono::steady_clock::time_point start)
{
    const u64 spent = u64(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    const u64 before = s_read_us.fetch_add(spent, std::memory_order_relaxed);
    vfs::rtime.fetch_add(u32((before + spent) / 1000 - before / 1000), std::memory_order_relaxed);
}

// read(2) until `size` bytes came, the file ended or an error occurred;
// returns the bytes read.
u64 read_all(int fd, void* buffer, u64 size)
{
    const auto start = std::chrono::steady_clock::now();
    u8* out = static_cast<u8*>(buffer);
    u64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += u64(n);
    }
    count_read_time(start);
    return done;
}

const char* error_text(int code, char* buffer, size_t size)
{
    return strerror_r(code, buffer, size);
}

// ---- the bundle folder -----------------------------------------------------

struct bundle_state {
    char folder[vfs::long_path_size];
};

bundle_state executable_folder()
{
    bundle_state state{};
    char path[vfs::long_path_size];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        rlog("! vfs: cannot find the executable's folder; the bundle is the working folder");
        return state;
    }
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (slash)
        slash[1] = 0;
    copy_path(state.folder, sizeof(state.folder), path);
    return state;
}

bundle_state& bundle()
{
    static bundle_state state = executable_folder();
    return state;
}

// ---- user-folder paths -----------------------------------------------------

// A name that stays inside the user data folder: no ".." step, no ':', no
// control character, not starting with '/' or '~'. Inner '/' stay allowed:
// the platform service keeps its files in a folder of its own there.
bool user_name_allowed(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '~' || vfs::has_parent_step(name))
        return false;
    for (const char* at = name; *at; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F || c == ':')
            return false;
    }
    return true;
}

// out = user data folder + name; false for a name that would leave the user
// data folder (user_name_allowed) and, logged, for a path that does not fit.
bool user_path(char (&out)[vfs::long_path_size], const char* name)
{
    out[0] = 0;
    if (!user_name_allowed(name))
        return false;
    const char* folder = core.user_data_folder();
    if (!folder[0]) {
        rlog("! no user data folder for '%s'", name);
        return false;
    }
    return join(out, sizeof(out), folder, name);
}

// Reads a whole user-folder file into a main-heap block with 16 spare bytes
// after it (so a storage can adopt it). Null when the file is missing, too
// short, cannot be read completely or fails its checksum.
u8* read_user_file(const char* name, bool crc, u32& size)
{
    size = 0;
    char path[vfs::long_path_size];
    if (!user_path(path, name))
        return nullptr;
    descriptor file(open(path, O_RDONLY));
    if (file.get() < 0)
        return nullptr;
    struct stat info;
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    const u64 length = u64(info.st_size);
    const u64 least = crc ? 5 : 1;
    if (length < least) {
        if (crc && length > 0)
            rlog("! '%s' is too short to hold its checksum", path);
        return nullptr;
    }
    if (length > safe_file_limit) {
        rlog("! '%s' is too large to read (%llu bytes)", path, (unsigned long long)length);
        return nullptr;
    }
    u8* data = static_cast<u8*>(memory().main_realloc(nullptr, length + 16, 4, "read_direct", true));
    if (!data) {
        rlog("! out of memory reading '%s' (%llu bytes)", path, (unsigned long long)length);
        return nullptr;
    }
    const u64 got = read_all(file.get(), data, length);
    if (got != length) {
        rlog("! '%s': read %llu of %llu bytes", path, (unsigned long long)got,
             (unsigned long long)length);
        memory().main_realloc(data, 0, 4, "read_direct");
        return nullptr;
    }
    u64 data_length = length;
    if (crc) {
        data_length -= 4;
        u32 stored;
        memcpy(&stored, data + data_length, 4);
        if (compression::crc32(data, data_length) != stored) {
            rlog("! '%s' fails its checksum", path);
            memory().main_realloc(data, 0, 4, "read_direct");
            return nullptr;
        }
    }
    size = u32(data_length);
    return data;
}

// Fills finddata from the match at `path`; false when stat fails or the
// path does not fit the record.
bool fill_finddata(const char* path, _finddata_t* finddata)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return false;
    if (!copy_path(finddata->name, sizeof(finddata->name), path))
        return false;
    finddata->attrib = S_ISDIR(info.st_mode) ? _A_SUBDIR : 0;
    finddata->time_create = info.st_mtime;
    finddata->time_access = info.st_atime;
    finddata->time_write = info.st_mtime;
    finddata->size = u64(info.st_size);
    return true;
}

// Write time of the match of `path` when it is a file (want_file) or a
// folder (!want_file), else 0.
s64 probe(const char* path, bool want_file, u32* size)
{
    _finddata_t match;
    const intptr_t search = _findfirst(path, &match);
    if (search == -1)
        return 0;
    _findclose(search);
    const bool is_folder = (match.attrib & _A_SUBDIR) != 0;
    if (is_folder == want_file)
        return 0;
    if (size)
        *size = match.size > UINT32_MAX ? UINT32_MAX : u32(match.size);
    return match.time_write;
}

// Owner read and write for files this layer creates; devices and other
// special files keep their permissions.
void restrict_permissions(int fd)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd, S_IRUSR | S_IWUSR);
}

} // namespace

// ---- low-level names -------------------------------------------------------

int _get_fname_in_bundle(const char* path, char* out, u32 size)
{
    const char* marker = strstr(path, bundle_marker);
    const char* folder = vfs::bundle_folder();
    const int length =
        marker ? snprintf(out, size, "%.*s%s%s", int(marker - path), path, folder,
                          marker + bundle_marker_length)
               : snprintf(out, size, "%s", path);
    if (length >= 0 && u32(length) < size)
        return 1;
    rlog("! path too long (%u characters at most): '%s'", size - 1, path);
    out[0] = 0;
    return 0;
}

int _open(const char* path, int flags)
{
    char resolved[vfs::long_path_size];
    if (!_get_fname_in_bundle(path, resolved, sizeof(resolved)))
        return -1;
    return open(resolved, flags, S_IRUSR | S_IWUSR);
}

// POSIX glob gives the whole expansion at once and nothing continues a
// search, so the expansion lives only inside this call: concurrent searches
// share nothing, and the handle is a plain token.
intptr_t _findfirst(const char* pattern, _finddata_t* finddata)
{
    char resolved[vfs::long_path_size];
    if (!_get_fname_in_bundle(pattern, resolved, sizeof(resolved)))
        return -1;
    glob_t expansion;
    const int flags = GLOB_ERR | GLOB_MARK | GLOB_NOSORT | GLOB_TILDE | GLOB_NOESCAPE;
    if (glob(resolved, flags, nullptr, &expansion) != 0) {
        globfree(&expansion);
        return -1;
    }
    const bool found = expansion.gl_pathc > 0 &&
                       fill_finddata(expansion.gl_pathv[expansion.gl_pathc - 1], finddata);
    globfree(&expansion);
    return found ? 1 : -1;
}

int _findclose(intptr_t)
{
    return 0;
}

s64 _filelength(int fd)
{
    const off_t length = lseek(fd, 0, SEEK_END);
    if (length < 0)
        return -1;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

s64 _tell(int fd)
{
    return lseek(fd, 0, SEEK_CUR);
}

int _unlink(const char* path)
{
    return unlink(path);
}

int _mkdir(const char* path)
{
    return mkdir(path, 0777) == 0 ? 1 : 0;
}

namespace vfs {

std::atomic<u32> rtime{0};

// ---- paths and queries -----------------------------------------------------

bool has_parent_step(const char* name)
{
    const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
    for (const char* at = name; (at = strstr(at, "..")) != nullptr; at += 2) {
        const bool starts = at == name || is_separator(at[-1]);
        const bool ends = at[2] == 0 || is_separator(at[2]);
        if (starts && ends)
            return true;
    }
    return false;
}

void set_bundle_folder(const char* folder)
{
    const size_t length = strlen(folder);
    const bool needs_slash = length == 0 || folder[length - 1] != '/';
    char result[long_path_size];
    if (!join(result, sizeof(result), folder, needs_slash ? "/" : ""))
        return;
    memcpy(bundle().folder, result, strlen(result) + 1);
}

const char* bundle_folder()
{
    return bundle().folder;
}

bool make_path(char (&out)[path_size], const char* name)
{
    return join(out, sizeof(out), core.content_root(), name);
}

void path_build_os(const char* path)
{
    char folder[long_path_size];
    if (!copy_path(folder, sizeof(folder), path))
        return;
    // '\' separates folders in content names; on this system it would become
    // part of a folder's name.
    for (char* c = folder; *c; ++c)
        if (*c == '\\')
            *c = '/';
    for (u32 i = 1; folder[i]; ++i) {
        if (folder[i] != '/')
            continue;
        folder[i] = 0;
        _mkdir(folder);
        folder[i] = '/';
    }
}

s64 exists_os_impl(char (&out)[path_size], const char* name, bool want_file, u32* size)
{
    char converted[path_size];
    if (!copy_path(converted, sizeof(converted), name)) {
        out[0] = 0;
        return 0;
    }
    for (char* c = converted; *c; ++c)
        if (*c == '\\')
            *c = '/';
    if (make_path(out, converted)) {
        if (const s64 time = probe(out, want_file, size))
            return time;
    }
    copy_path(out, sizeof(out), converted);
    return probe(out, want_file, size);
}

bool exists_os(const char* name)
{
    char out[path_size];
    return exists_os_impl(out, name, true, nullptr) != 0;
}

bool exists_os(const char* name, char (&out)[path_size])
{
    return exists_os_impl(out, name, true, nullptr) != 0;
}

bool folder_exists_os(const char* name)
{
    char out[path_size];
    return exists_os_impl(out, name, false, nullptr) != 0;
}

u32 file_size_os(const char* name)
{
    char out[path_size];
    u32 size = 0;
    return exists_os_impl(out, name, true, &size) ? size : 0;
}

int file_delete_os(const char* path)
{
    return unlink(path);
}

int file_rename_os(const char* from, const char* to, bool overwrite, bool)
{
    char found[path_size];
    if (overwrite && exists_os_impl(found, to, true, nullptr))
        unlink(to);
    path_build_os(to);
    return rename(from, to);
}

// ---- x_reader --------------------------------------------------------------

bool x_reader::open(const char* path, int)
{
    close();
    m_fd = _open(path, O_RDONLY);
    if (m_fd < 0)
        return false;
    const s64 length = _filelength(m_fd);
    if (length < 0 || length > s64(UINT32_MAX)) {
        if (length > 0)
            rlog("! '%s' is too large to read (%lld bytes)", path, (long long)length);
        close();
        return false;
    }
    m_length = u32(length);
    return true;
}

bool x_reader::seek(u32 offset)
{
    if (m_fd >= 0 && m_position_known && m_position == offset)
        return true;
    m_position_known = false;
    if (m_fd < 0 || lseek(m_fd, off_t(offset), SEEK_SET) != off_t(offset))
        return false;
    m_position = offset;
    m_position_known = true;
    return true;
}

bool x_reader::read(void* buffer, u32 size)
{
    if (m_fd < 0)
        return false;
    const u64 got = read_all(m_fd, buffer, size);
    m_position += u32(got);
    return got == size;
}

const u8* x_reader::mapped()
{
    if (m_mapping || m_fd < 0)
        return m_mapping;
    void* view = mmap(nullptr, m_length, PROT_READ, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED) {
        rlog("! cannot map a file of %u bytes: %s", m_length, strerror(errno));
        return nullptr;
    }
    m_mapping = static_cast<const u8*>(view);
    return m_mapping;
}

void x_reader::close()
{
    if (m_mapping)
        munmap(const_cast<u8*>(m_mapping), m_length);
    m_mapping = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_position = 0;
    m_position_known = false;
    m_length = 0;
}

// ---- writers ---------------------------------------------------------------

bool iwriter::w_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const formatted_text text(format, args);
    va_end(args);
    if (!text.complete()) {
        errno = ENOMEM;
        fail("cannot format a line for");
        return false;
    }
    return w(text.text(), text.length());
}

void iwriter::fail(const char* what)
{
    const int code = errno;
    if (!m_failed) {
        char buffer[128];
        rlog("! %s '%s': %s", what, m_name.c_str(), error_text(code, buffer, sizeof(buffer)));
    }
    m_failed = true;
}

bool iwriter::write_all(int fd, const void* data, u32 size)
{
    const u8* bytes = static_cast<const u8*>(data);
    u32 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += u32(n);
    }
    return true;
}

file_writer::file_writer(const char* path)
{
    if (!path || !path[0]) {
        m_failed = true;
        return;
    }
    m_name = str_shared(path);
    path_build_os(path);
    m_fd = _open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (m_fd < 0) {
        fail("cannot open for writing");
        return;
    }
    restrict_permissions(m_fd);
}

file_writer::~file_writer()
{
    close();
}

bool file_writer::seek(u32 offset)
{
    if (m_fd < 0 || lseek(m_fd, off_t(offset), SEEK_SET) != off_t(offset)) {
        fail("cannot seek in");
        return false;
    }
    return true;
}

u32 file_writer::tell()
{
    const s64 position = m_fd >= 0 ? _tell(m_fd) : -1;
    return position < 0 ? 0 : u32(position);
}

bool file_writer::w(const void* data, u32 size)
{
    if (m_failed || m_fd < 0)
        return false;
    if (size != 0 && !write_all(m_fd, data, size))
        fail("cannot write");
    return !m_failed;
}

bool file_writer::close()
{
    if (m_fd >= 0) {
        if (::close(m_fd) != 0)
            fail("cannot close");
        m_fd = -1;
    }
    return !m_failed;
}

file_writer_w::file_writer_w(const char* path, bool keep_crc) : m_keep_crc(keep_crc)
{
    m_temp_path[0] = 0;
    if (!path || !path[0] || !join(m_temp_path, sizeof(m_temp_path), path, temp_suffix)) {
        m_failed = true;
        return;
    }
    m_name = str_shared(path);
    m_fd = open(m_temp_path, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    if (m_fd < 0) {
        fail("cannot open for writing");
        return;
    }
    restrict_permissions(m_fd);
}

file_writer_w::~file_writer_w()
{
    close();
}

bool file_writer_w::seek(u32 offset)
{
    if (m_fd < 0 || lseek(m_fd, off_t(offset), SEEK_SET) != off_t(offset)) {
        fail("cannot seek in");
        return false;
    }
    return true;
}

u32 file_writer_w::tell()
{
    const off_t position = m_fd >= 0 ? lseek(m_fd, 0, SEEK_CUR) : -1;
    return position < 0 ? 0 : u32(position);
}

bool file_writer_w::w(const void* data, u32 size)
{
    if (m_failed || m_fd < 0)
        return false;
    if (size == 0)
        return true;
    if (m_keep_crc)
        m_crc = compression::crc32_inc(data, size, m_crc);
    if (!write_all(m_fd, data, size))
        fail("cannot write");
    return !m_failed;
}

bool file_writer_w::close()
{
    if (m_fd < 0)
        return !m_failed;
    return finish();
}

// The checksum goes on only after every byte went out; the target is
// replaced only when the whole file reached the disk. A failed file is
// removed, so the previous version of the target stays as it was.
bool file_writer_w::finish()
{
    if (m_keep_crc && !m_failed) {
        const u32 crc = compression::crc32_complete(m_crc);
        const u8 bytes[4] = {u8(crc), u8(crc >> 8), u8(crc >> 16), u8(crc >> 24)};
        if (!write_all(m_fd, bytes, sizeof(bytes)))
            fail("cannot write the checksum of");
    }
    if (!m_failed && fsync(m_fd) != 0)
        fail("cannot flush");
    if (::close(m_fd) != 0)
        fail("cannot close");
    m_fd = -1;
    if (!m_failed && rename(m_temp_path, m_name.c_str()) != 0)
        fail("cannot replace");
    if (m_failed)
        unlink(m_temp_path);
    return !m_failed;
}

gtl::intrusive_ptr<iwriter> wopen_os(const char* path)
{
    gtl::intrusive_ptr<iwriter> writer(new file_writer(path));
    if (!writer->valid())
        writer.reset();
    return writer;
}

// ---- the safe calls --------------------------------------------------------

bool read_direct(const char* name, bool crc, u8*& data, u32& size)
{
    data = read_user_file(name, crc, size);
    return data != nullptr;
}

bool read_direct(const char* name, bool crc, gtl::intrusive_ptr<istorage>& storage)
{
    u32 size = 0;
    u8* data = read_user_file(name, crc, size);
    storage = data ? new istorage(data, s32(size)) : nullptr;
    return data != nullptr;
}

gtl::intrusive_ptr<ireader> ropen_safe(const char* name, bool crc)
{
    u32 size = 0;
    u8* data = read_user_file(name, crc, size);
    if (!data)
        return nullptr;
    return new autofree_reader(data, s32(size));
}

// Only the user data folder itself is made. Folders inside it are the
// caller's business: building every folder along the name would turn an
// absolute name into a copy of a foreign folder tree inside the user data
// folder, which later reads would then find instead of the real file.
gtl::intrusive_ptr<iwriter> wopen_safe(const char* name, bool crc)
{
    char path[long_path_size];
    if (!user_path(path, name)) {
        if (name && name[0] && !user_name_allowed(name))
            rlog("! '%s' leads out of the user data folder: not written", name);
        return nullptr;
    }
    path_build_os(core.user_data_folder());
    gtl::intrusive_ptr<iwriter> writer(new file_writer_w(path, crc));
    if (!writer->valid())
        writer.reset();
    return writer;
}

int delete_safe(const char* name, bool)
{
    char path[long_path_size];
    if (!user_path(path, name))
        return -1;
    return unlink(path);
}

bool exist_safe(const char* name, bool)
{
    char path[long_path_size];
    if (!user_path(path, name))
        return false;
    descriptor file(open(path, O_RDONLY));
    return file.get() >= 0;
}

void critical_io_error(const char* name, const char* text, const char* file, const char* func,
                       int line)
{
    rlog("!!Critical IO Error on '%s'", name ? name : "");
    rlog("%s", text ? text : "");
    rlog("file: %s", file ? file : "");
    rlog("func: %s", func ? func : "");
    rlog("line: %d", line);
}

} // namespace vfs

// ---- byte order ------------------------------------------------------------

namespace {

template <class T>
void swap_one(u8* p)
{
    T value;
    memcpy(&value, p, sizeof(T));
    if constexpr (sizeof(T) == 2)
        value = __builtin_bswap16(value);
    else if constexpr (sizeof(T) == 4)
        value = __builtin_bswap32(value);
    else
        value = __builtin_bswap64(value);
    memcpy(p, &value, sizeof(T));
}

template <class T>
u8* swap_run(u8* p, u32 n)
{
    for (u32 i = 0; i < n; ++i, p += sizeof(T))
        swap_one<T>(p);
    return p;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Moves past a group body up to and including its ')' (nested groups too).
const char* skip_group(const char* f)
{
    for (u32 depth = 1; *f; ++f) {
        if (*f == '(')
            ++depth;
        else if (*f == ')' && --depth == 0)
            return f + 1;
    }
    return f;
}

// Applies one pass of the format from f to its end (or, inside a group, to
// the group's ')'); f is left after what was used.
u8* swap_items(u8* p, const char*& f, bool in_group)
{
    while (*f) {
        if (*f == ')') {
            ++f;
            if (in_group)
                return p;
            continue;
        }
        u32 count = 1;
        if (is_digit(*f)) {
            count = 0;
            while (is_digit(*f))
                count = count * 10 + u32(*f++ - '0');
        }
        const char type = *f;
        if (!type)
            break;
        ++f;
        switch (type) {
        case 'c': p += count; break;
        case 's': p = swap_run<u16>(p, count); break;
        case 'i':
        case 'f': p = swap_run<u32>(p, count); break;
        case 'q':
        case 'd': p = swap_run<u64>(p, count); break;
        case '(': {
            const char* body = f;
            if (count == 0)
                f = skip_group(body);
            for (u32 i = 0; i < count; ++i) {
                f = body;
                p = swap_items(p, f, true);
            }
            break;
        }
        default: break;
        }
    }
    return p;
}

} // namespace

u16* EndianSwitchWords(u16* p, int n)
{
    return n > 0 ? reinterpret_cast<u16*>(swap_run<u16>(reinterpret_cast<u8*>(p), u32(n))) : p;
}

u32* EndianSwitchDWords(u32* p, int n)
{
    return n > 0 ? reinterpret_cast<u32*>(swap_run<u32>(reinterpret_cast<u8*>(p), u32(n))) : p;
}

u64* EndianSwitchQWords(u64* p, int n)
{
    return n > 0 ? reinterpret_cast<u64*>(swap_run<u64>(reinterpret_cast<u8*>(p), u32(n))) : p;
}

void* endian_swap_worker(void* data, void*, const char* format, int count, const char** end)
{
    u8* p = static_cast<u8*>(data);
    const char* f = format;
    for (int record = 0; record < count; ++record) {
        f = format;
        p = swap_items(p, f, false);
    }
    if (end)
        *end = f;
    return p;
}
