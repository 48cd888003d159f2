// The history lists of input lines: one per number, shared by every line of that number for
// the life of the process.
#include <algorithm>
#include <map>

#include "file_dialog.h"

namespace twin {
namespace {

constexpr std::size_t kMaxEntries = 20;  // per list; the oldest goes first

std::map<std::uint8_t, std::vector<std::string>>& Lists() {
    static std::map<std::uint8_t, std::vector<std::string>> lists;
    return lists;
}

}  // namespace

void HistoryAdd(std::uint8_t id, std::string_view entry) {
    if (entry.empty()) return;
    std::vector<std::string>& list = Lists()[id];
    // The newest entry first, each text once.
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    list.insert(list.begin(), std::string(entry));
    if (list.size() > kMaxEntries) list.resize(kMaxEntries);
}

const std::vector<std::string>& HistoryEntries(std::uint8_t id) { return Lists()[id]; }

void HistoryClear() { Lists().clear(); }

}  // namespace twin
