/*
 * Shows a picture handed over as a block of pixels: get_image makes the block, put_image leaves it
 * pending under the lock, and the next render takes it up and draws from it.
 */
#include "tableau/image.h"

#include <cstdlib>

namespace SorrelCanvas {

Image::Image (Container* parent, Cairo::Format format, int width, int height)
	: Item (parent)
	, _format (format)
	, _width (width)
	, _height (height)
{
}

std::shared_ptr<Image::Data>
Image::get_image (bool allocate_data)
{
	int const stride = Cairo::ImageSurface::format_stride_for_width (_format, _width);
	if (!allocate_data) {
		return std::make_shared<Data> (nullptr, _width, _height, stride, _format, nullptr);
	}
	// The block starts zeroed; the extra byte keeps the request above zero for an empty picture.
	uint8_t* d = static_cast<uint8_t*> (calloc ((size_t) stride * (_height > 0 ? _height : 0) + 1, 1));
	return std::make_shared<Data> (d, _width, _height, stride, _format, [] (uint8_t* p) { free (p); });
}

void
Image::put_image (std::shared_ptr<Data> d)
{
	std::lock_guard<std::mutex> l (_lock);
	// A picture not yet drawn is replaced, so only the latest is shown.
	_pending = d;
}

Rect
Image::bounding_box (bool) const
{
	return Rect (0, 0, _width, _height);
}

void
Image::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	{
		std::lock_guard<std::mutex> l (_lock);
		if (_pending) {
			// The surface uses the pixels in place, so _current must hold them for as long as it
			// draws from them.
			_current = _pending;
			_pending.reset ();
			_surface.clear ();
			if (_current->data && _current->width > 0 && _current->height > 0) {
				_surface =
					Cairo::ImageSurface::create (_current->data, _current->format, _current->width,
								     _current->height, _current->stride);
			}
		}
	}
	if (!_surface) {
		return;
	}
	Rect const draw = area.intersection (Rect (0, 0, _width, _height));
	if (draw.empty ()) {
		return;
	}
	ctx->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	ctx->set_source (_surface, 0, 0);
	ctx->fill ();
}

} // namespace SorrelCanvas
