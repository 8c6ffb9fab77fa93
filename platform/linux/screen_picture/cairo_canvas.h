#pragma once
// PictureCanvas on a cairo image surface, with text through Pango.

#include <memory>

#include "platform/expected.h"
#include "platform/picture_canvas.h"

namespace zol::picture {

// A transparent canvas of `width` x `height` device pixels, drawn on in points of
// `scale` pixels each. Errors (domain "snapshot") when cairo cannot make the surface.
Expected<std::unique_ptr<PictureCanvas>> createCairoCanvas(int width, int height, double scale);

}  // namespace zol::picture
