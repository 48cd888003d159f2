/*
 * Reads directories into sorted entries and decides whether a typed text means a listing, a file
 * or an error. Paths are handled on disk in UTF-8, while typed texts, wildcards and shown names
 * are code page 866, so conversions mark the border between the two. ResolveName consults the disk
 * but changes nothing there; its caller performs the listing it asks for, through ListDirectory,
 * which applies WildcardMatch to files.
 */
#include "file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/cp866.h"
#include "hot_key.h"

namespace twin {
namespace {

constexpr std::size_t kMaxPath = 255;  // what the dialog's record holds
constexpr std::size_t kMaxNameBytes = 255;  // a name on disk

bool SameLetter(char a, char b) { return UpperCp866(a) == UpperCp866(b); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

// Sorting key: Latin letters folded, so "b.wav" sorts between "A.WAV" and "C.WAV".
bool SortsBefore(const FileEntry& a, const FileEntry& b) {
    const auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whatever the signedness of
        // char.
        const auto ca = static_cast<unsigned char>(fold(a.name[i]));
        const auto cb = static_cast<unsigned char>(fold(b.name[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    // Names equal but for case fall back to their raw bytes, which keeps the order strict and the
    // same on each listing: "A.WAV" comes before "a.wav".
    return a.name < b.name;
}

std::string Join(const std::string& directory, std::string_view name) {
    std::string path = directory;
    // The root already ends in a slash, so "/" and "x" give "/x", not "//x".
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// Collapses ".", ".." and repeated slashes without touching the disk; no trailing slash but
// in the root.
std::string Normal(const std::string& path) {
    // ".." is removed as text, so "/a/link/.." becomes "/a" even where link points elsewhere.
    std::string n = std::filesystem::path(path).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n.empty() ? std::string(".") : n;
}

bool IsDirectory(const std::string& path) {
    // stat follows links, so a link to a directory counts as one.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The wildcard's extension (".WAV" of "*.WAV"), in UTF-8; empty when it has none or the
// extension is itself a pattern.
std::string ExtensionOf(std::string_view wildcard) {
    // The last dot decides: "*.tar.gz" gives ".gz". Both "*.*" and "*." give nothing.
    const std::size_t dot = wildcard.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = wildcard.substr(dot);
    if (HasWildcard(ext) || ext.size() < 2) return {};
    return cp866::ToUtf8(ext);
}

// The one entry of `directory` whose name is `stem` followed by `ext` in any case; empty when
// there is none or more than one.
std::string OnlyOtherCase(const std::string& directory, const std::string& stem, const std::string& ext) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string_view name = d->d_name;
        // The stem must agree exactly; only the extension may differ in case.
        if (name.size() == stem.size() + ext.size() && name.substr(0, stem.size()) == stem &&
            SameIgnoringCase(name.substr(stem.size()), ext)) {
            found = name;
            ++matches;
        }
    }
    // With both "a.wav" and "a.Wav" on disk there is no telling which was meant, so neither is
    // chosen.
    return matches == 1 ? found : std::string();
}

// A path the record can hold: code page 866 without loss, at most 255 characters.
bool Representable(const std::string& utf8, std::string& out) {
    bool exact = true;
    out = cp866::FromUtf8(utf8, &exact);
    return exact && out.size() <= kMaxPath;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool WildcardMatch(std::string_view wildcard, std::string_view name) {
    if (wildcard == "*.*") return true;  // as on DOS: also names without a dot
    // Greedy match with one point to return to: the last '*' seen.
    std::size_t w = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (w < wildcard.size() && wildcard[w] == '*') {
            starAt = w++;
            resumeAt = n;
        } else if (w < wildcard.size() && (wildcard[w] == '?' || SameLetter(wildcard[w], name[n]))) {
            ++w;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // On a mismatch the last '*' swallows one more character and matching restarts behind
            // it. For "*.WAV" and "a.b.wav", the first dot matches but 'b' fails against 'W'; the
            // star then grows to "a.b" and the rest fits.
            w = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == '*') ++w;
    // The name is used up, so only stars may be left over: "a*" matches "a", but "a?" does not.
    return w == wildcard.size();
}

bool ListDirectory(const std::string& directory, std::string_view wildcard, std::vector<FileEntry>& entries) {
    // The output is emptied even if the directory then cannot be opened, so a caller that wants to
    // keep its old list passes a fresh vector.
    entries.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) return false;
    std::vector<FileEntry> files, directories;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string name = d->d_name;
        // Leaves out hidden names along with "." and ".."; the parent is added by hand at the end.
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (::stat(Join(directory, name).c_str(), &st) != 0) continue;  // a dangling link
        FileEntry entry;
        entry.name = name;
        entry.shown = cp866::FromUtf8(name, &entry.exact);
        entry.modified = st.st_mtime;
        if (S_ISDIR(st.st_mode)) {
            entry.directory = true;
            // Directories skip the wildcard test, so they can be entered under any pattern. The
            // slash goes on the shown text only; sorting and paths use the bare name.
            entry.shown += '/';
            directories.push_back(std::move(entry));
        } else if (WildcardMatch(wildcard, entry.shown)) {
            entry.size = static_cast<std::uint64_t>(st.st_size);
            files.push_back(std::move(entry));
        }
    }
    std::sort(files.begin(), files.end(), SortsBefore);
    std::sort(directories.begin(), directories.end(), SortsBefore);
    entries = std::move(files);
    entries.insert(entries.end(), std::make_move_iterator(directories.begin()),
                   std::make_move_iterator(directories.end()));
    // The root has no parent to offer. Elsewhere "../" is appended after sorting, so it stays
    // last.
    if (Normal(directory) != "/") {
        FileEntry up;
        up.name = "..";
        up.shown = "../";
        up.directory = true;
        struct stat st {};
        if (::stat(Join(directory, "..").c_str(), &st) == 0) up.modified = st.st_mtime;
        entries.push_back(std::move(up));
    }
    return true;
}

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

NameChoice ResolveName(std::string_view typed, const std::string& directory, std::string_view wildcard) {
    NameChoice choice;
    const std::string_view text = Trimmed(typed);
    // The choice starts out as InvalidName, so the plain returns in this function report a bad
    // name.
    if (text.empty()) return choice;

    const std::string utf8 = cp866::ToUtf8(text);
    const std::string full = utf8.front() == '/' ? utf8 : Join(directory, utf8);
    // There is a slash to find in any case, since full is either absolute or made by Join. For
    // "/etc" it is at 0, and the parent must then be "/" rather than empty.
    const std::size_t slash = full.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : full.substr(0, slash);
    const std::string last = full.substr(slash + 1);

    if (HasWildcard(last)) {
        const std::string dir = Normal(parent);
        if (HasWildcard(parent) || !IsDirectory(dir)) {
            choice.kind = NameChoice::InvalidDirectory;
            return choice;
        }
        choice.kind = NameChoice::Listing;
        choice.directory = dir;
        // Cut from the typed text, not from full, because the wildcard is returned in code page
        // 866.
        const std::size_t typedSlash = text.rfind('/');
        choice.wildcard = std::string(typedSlash == std::string_view::npos ? text : text.substr(typedSlash + 1));
        return choice;
    }

    std::string path = Normal(full);
    if (IsDirectory(path)) {
        choice.kind = NameChoice::Listing;
        choice.directory = path;
        // A bare directory keeps the current wildcard: ".." in "/home/u" lists "/home" through the
        // same pattern.
        choice.wildcard = std::string(wildcard);
        return choice;
    }
    if (last.empty() || last == "." || last == "..") {
        choice.kind = NameChoice::InvalidDirectory;
        return choice;
    }

    const std::string dir = Normal(parent);
    if (!IsDirectory(dir)) return choice;  // InvalidName
    std::string name = last;
    // A dot anywhere in the name, even at its end, keeps the extension from being added.
    if (name.find('.') == std::string::npos) {
        const std::string ext = ExtensionOf(wildcard);
        // For "tune" under "*.WAV", an existing "tune.WAV" is taken first, then a single match
        // such as "tune.wav" with its spelling on disk; failing both, the name becomes "tune.WAV".
        if (!ext.empty() && !Exists(Join(dir, name + ext))) {
            const std::string other = OnlyOtherCase(dir, name, ext);
            name += other.empty() ? ext : other.substr(name.size());
        } else {
            name += ext;
        }
    }
    // Measured after the extension is added, and in UTF-8 bytes, which can outnumber the
    // characters.
    if (name.size() > kMaxNameBytes) return choice;
    path = Join(dir, name);

    std::string shown;
    if (!Representable(path, shown)) {
        // Inside a current directory that code page 866 cannot name, the same file is still
        // reached by a path relative to it (the program never changes its directory).
        const std::string cwd = Normal(CurrentDirectory());
        const std::string prefix = cwd == "/" ? cwd : cwd + "/";
        // The relative form also rescues a path that is merely too long: under "/x", "/x/a.txt"
        // becomes "a.txt".
        if (path.compare(0, prefix.size(), prefix) != 0 || !Representable(path.substr(prefix.size()), shown))
            return choice;  // InvalidName
    }
    // The file need not exist, so a new name can be given; only its directory was checked.
    choice.kind = NameChoice::File;
    choice.path = std::move(shown);
    return choice;
}

std::string ShownPattern(const std::string& directory, std::string_view wildcard) {
    // The wildcard is taken to UTF-8 first so that both halves are in one encoding when joined.
    return cp866::FromUtf8(Join(directory, cp866::ToUtf8(wildcard)));
}

}  // namespace twin
