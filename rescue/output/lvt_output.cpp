#include "rescue/output/lvt_output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace korvel::rescue {

WriteOutcome WriteLvt(const std::filesystem::path& path, const TapeFile& file, bool overwrite) {
    const std::vector<std::uint8_t> image = file.LvtImage();
    return WriteBytes(path, image, overwrite);
}

WriteOutcome WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> image,
                        bool overwrite) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return errno == EEXIST && !overwrite ? WriteOutcome::Exists : WriteOutcome::Failed;
    std::size_t done = 0;
    bool ok = true;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    return ok ? WriteOutcome::Written : WriteOutcome::Failed;
}

std::string WriteErrorText(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Written: return {};
    case WriteOutcome::Exists: return "файл уже есть, не перезаписан";
    case WriteOutcome::Failed: return "ошибка записи файла";
    }
    return {};
}

}  // namespace korvel::rescue
