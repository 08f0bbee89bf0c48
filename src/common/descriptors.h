#pragma once

namespace tnv {

/// Makes sure that descriptors 0, 1 and 2 are open before the run opens a file, so that no file the run
/// opens takes the place of a closed standard stream (a temporary on descriptor 2 would receive the
/// warnings). A closed stream is opened on /dev/null the other way round: reading a closed standard
/// input and writing a closed standard output still fail, as they did on the closed descriptor, and
/// standard output that the run does not use is no error.
void open_standard_descriptors();

/// True when descriptor fd (0, 1 or 2) was closed when the run began and stands on /dev/null.
bool was_closed(int fd);

}  // namespace tnv
