/*
 * Loads emulated drive descriptions from a JSON file holding a "drives" array. Each entry becomes
 * a DriveSpec appended to the caller's vector. Missing optional keys take defaults, and the disc
 * image path is resolved against the file's folder. The first bad entry stops the load with an
 * error message, leaving earlier entries already appended.
 */
#include "DriveSpec.h"

#include "Json.h"

#include <fstream>
#include <sstream>

namespace mmc {
namespace {

// Returns the folder of path, or "." when it has no slash. For example, "/etc/x.json" gives
// "/etc".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Each absent fault key takes a default that disables it, with -1 for sector positions. The
// function fails only when "unreadable" is present but is not a two-element array.
bool readFaults(const JsonValue &v, Faults &f)
{
    f.writeErrorAt = int64_t(v.numberOr("write_error_at", -1));
    f.removeAt = int64_t(v.numberOr("remove_at", -1));
    f.powerCalibration = v.boolOr("power_calibration", false);
    f.becomingReadySeconds = v.numberOr("becoming_ready", 0);
    f.incompatible = v.boolOr("incompatible", false);
    f.ejectFails = v.boolOr("eject_fails", false);
    if (const JsonValue *range = v.member("unreadable")) {
        if (range->type != JsonValue::Type::Array || range->items.size() != 2)
            return false;
        f.unreadableFrom = int64_t(range->items[0].number);
        f.unreadableTo = int64_t(range->items[1].number);
    }
    return true;
}

} // namespace

bool loadDriveSpecs(const std::string &path, std::vector<DriveSpec> &drives, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonValue root;
    if (!parseJson(text.str(), root, error))
        return false;
    const JsonValue *list = root.member("drives");
    if (!list || list->type != JsonValue::Type::Array) {
        error = path + ": no \"drives\" list";
        return false;
    }
    const std::string folder = folderOf(path);
    for (const JsonValue &item : list->items) {
        DriveSpec d;
        // Numbers continue from the vector's current size, so specs loaded from a second file
        // follow those already held.
        d.number = int(drives.size());
        d.address = item.string("address");
        if (d.address.empty()) {
            error = path + ": a drive without \"address\"";
            return false;
        }
        d.vendor = item.string("vendor", d.vendor);
        d.product = item.string("product", d.product);
        d.revision = item.string("revision", d.revision);
        const std::string medium = item.string("medium", "none");
        if (!mediumKindFromName(medium, d.medium)) {
            error = path + ": unknown medium \"" + medium + "\"";
            return false;
        }
        // The default image name comes from the address's last path component. "/dev/sr1" gives
        // "sr1.img", and an address with no slash is used whole.
        const std::string base = d.address.substr(d.address.rfind('/') + 1);
        d.image = item.string("image", base + ".img");
        // Relative image paths are taken against the config file's folder, not the working
        // directory.
        if (d.image.empty() || d.image[0] != '/')
            d.image = folder + "/" + d.image;
        d.capacity = int64_t(item.numberOr("capacity", 0));
        d.used = int64_t(item.numberOr("used", -1));
        d.closed = item.boolOr("closed", false);
        d.formatted = item.boolOr("formatted", false);
        // Test writes are allowed unless the entry sets "test_write" to false.
        d.testWrite = item.boolOr("test_write", true);
        d.trayOpen = item.boolOr("tray_open", false);
        d.writeRate = int(item.numberOr("write_rate", 0));
        if (const JsonValue *speeds = item.member("speeds"))
            for (const JsonValue &s : speeds->items)
                d.speeds.push_back(int(s.number));
        if (const JsonValue *faults = item.member("faults"))
            if (!readFaults(*faults, d.faults)) {
                error = path + ": \"unreadable\" takes [first, end]";
                return false;
            }
        drives.push_back(d);
    }
    return true;
}

} // namespace mmc
