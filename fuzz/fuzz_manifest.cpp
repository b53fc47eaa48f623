// Any bytes as a release manifest. The reader never reads outside the text, and what it
// accepts keeps its promises: a version and a url, a build in 1..4294967295 written as
// plain digits, notes short and free of control characters; members come back whole.
#include "update/ReleaseManifest.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort(); // invariant broken
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OrvaneUpdate;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ManifestEntry entry;
    if (parseManifestEntry(text, "OrvaneVertexa", entry)) {
        check(!entry.version.empty() && !entry.url.empty());
        check(entry.build >= 1);
        check(entry.notes.size() <= kReleaseNotesLimit);
        for (char c : entry.notes)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        const std::string plugins = jsonField(text, "plugins", JsonKind::Object);
        const std::string product = jsonField(plugins, "OrvaneVertexa", JsonKind::Object);
        const std::string build = jsonField(product, "build", JsonKind::Raw);
        check(build.size() >= 1 && build.size() <= 10);
        check(std::strtoull(build.c_str(), nullptr, 10) == entry.build);
        const int32_t status = decideStatus(entry.build, entry.version, 20261227, "1.1.1");
        check(status == UpToDate || status == UpdateAvailable);
    }

    const std::string object = jsonField(text, "plugins", JsonKind::Object);
    check(object.empty() || (object.front() == '{' && object.back() == '}'));
    check(object.size() <= size);
    const std::string raw = jsonField(text, "plugins", JsonKind::Raw);
    check(object.empty() || raw == object);
    const std::string string = jsonField(text, "version", JsonKind::String);
    check(string.size() + 2 <= size || string.empty());
    parseVersion(text);
    return 0;
}
