/*
 * Collects the stored fuzz inputs folder by folder, so that the regression tests can replay them
 * through the normal build.
 */
#include "kept_inputs.h"

#include <algorithm>
#include <string>

namespace korvel::fuzz {

std::vector<std::filesystem::path> KeptInputs(std::initializer_list<std::string_view> folders) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (std::string_view folder : folders) {
        const fs::path dir = fs::path(KORVEL_SOURCE_DIR) / "fuzz" / folder;
        // Iterating over a missing folder would throw.
        if (!fs::exists(dir)) continue;
        std::vector<fs::path> here;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                here.push_back(entry.path());
        // Directory order is unspecified, so names are sorted within each folder; the folders keep
        // the caller's order.
        std::sort(here.begin(), here.end());
        inputs.insert(inputs.end(), here.begin(), here.end());
    }
    return inputs;
}

}  // namespace korvel::fuzz
