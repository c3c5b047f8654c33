// The statuses' names and exit statuses, the version, and the caches of the end of a program.
#include "convert/pixels/glyph_outline.h"
#include "handles.h"
#include "vswpg/vswpg.h"

namespace {

struct StatusRow {
    vswpg_status status;
    const char *name;
    int exit;
};

// Found by value, so the rows may stand in any order, but a new status needs a row or it reads as
// "unknown". Partial exits with 0 because there is a result, wrong use with 2, and the rest with
// 1.
constexpr StatusRow kStatuses[] = {
    {VSWPG_OK, "ok", 0},
    {VSWPG_PARTIAL, "partial", 0},
    {VSWPG_UNREADABLE, "unreadable", 1},
    {VSWPG_REFUSED, "refused", 1},
    {VSWPG_NO_PICTURE, "no picture", 1},
    {VSWPG_UNSUPPORTED, "unsupported", 1},
    {VSWPG_TRUNCATED, "truncated", 1},
    {VSWPG_BOUND, "bound", 1},
    {VSWPG_NO_SUCH_PAGE, "no such page", 1},
    {VSWPG_OUT_OF_MEMORY, "out of memory", 1},
    {VSWPG_OUTPUT_FAILED, "output failed", 1},
    {VSWPG_UNAVAILABLE, "unavailable", 1},
    {VSWPG_USAGE, "usage", 2},
};

// Null for a number outside the table, which a C caller can pass.
const StatusRow *Row(vswpg_status status) {
    for (const StatusRow &row : kStatuses)
        if (row.status == status) return &row;
    return nullptr;
}

}  // namespace

extern "C" {

int vswpg_exit_status(vswpg_status status) {
    const StatusRow *row = Row(status);
    // An unknown status counts as a failure, not as success.
    return row != nullptr ? row->exit : 1;
}

// The names are literals, so the caller must not free them.
const char *vswpg_status_name(vswpg_status status) {
    const StatusRow *row = Row(status);
    return row != nullptr ? row->name : "unknown";
}

const char *vswpg_version(void) { return VSWPG_VERSION_STRING; }

void vswpg_release_caches(void) { vswpgconv::ReleaseCairoCaches(); }

}  // extern "C"
