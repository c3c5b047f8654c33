// The working palette of a palette-index picture as its later colour maps change it.
//
// A vector picture with a colour map before its first drawing record is sent the whole working
// palette once, and its colours as indices into it. The filter applies every later colour map to
// its working palette too, but tells the host nothing: in an RGB picture the change shows in the
// colours it sends after the map, in a palette-index picture it would not show at all. So the
// host follows the palette itself: a walk of its own over the records (record_walk.h) applies each
// colour map as the filter's reading passes it, and an index that arrives after a map changed its
// entry is taken as the colour the entry then holds, as the filter would have sent it in an RGB
// picture. An attribute keeps the colour it had when it arrived, as there.
//
// The walk moves only forward and keeps nothing that grows with the picture; it stops with the
// record scan's bound on records walked.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/model/picture.h"
#include "convert/model/record_walk.h"
#include "host/file_source.h"

namespace vswpgconv {

class PaletteFollower {
public:
    // sent: the palette the section came with.
    PaletteFollower(vswpghost::FileSource &source, int32_t fileType, std::vector<Rgb> sent);
    ~PaletteFollower();
    PaletteFollower(const PaletteFollower &) = delete;
    PaletteFollower &operator=(const PaletteFollower &) = delete;

    // Applies the colour maps that lie before the record of object number drawing (0-based, on
    // every page: one for each drawing record the filter's vector loop reads). Calls must not go
    // back.
    void Before(uint64_t drawing);

    // A colour value as a host that followed the palette reads it: an index whose entry a map
    // changed since the section began becomes that entry's colour; any other value is as it was.
    uint32_t Resolve(uint32_t value) const;

private:
    vswpghost::FileSource &source_;
    BlockFile *file_ = nullptr;
    RecordWalk walk_;
    RecordHead next_;          // the record the walk stands at, once read
    bool haveNext_ = false;
    bool ended_ = false;
    bool passingOver_ = false;  // inside the records a point list passes over
    uint64_t drawingPassed_ = 0;
    uint64_t records_ = 0;
    std::vector<Rgb> sent_, palette_;
};

}  // namespace vswpgconv
