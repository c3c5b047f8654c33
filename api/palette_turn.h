// The filter's working palette is one table for the process, which the colour map of a level-1
// picture changes for every later picture; wpgconv starts each picture with the default one, as a
// new process. A PaletteTurn is held while the filter reads a picture: the first one of a quiet
// spell puts the default palette back, while no other picture is being read, so that pictures
// read one at a time get wpgconv's colours. Pictures read at the same time share the palette, as
// the filter's streams do.
#pragma once

namespace vswpgapi {

class PaletteTurn {
public:
    PaletteTurn();
    ~PaletteTurn();
    PaletteTurn(const PaletteTurn &) = delete;
    PaletteTurn &operator=(const PaletteTurn &) = delete;
};

}  // namespace vswpgapi
