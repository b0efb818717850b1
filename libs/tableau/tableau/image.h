/* Image: a picture item of fixed size drawn from a pixel buffer in one of
 * cairo's image formats (ARGB32: blue, green, red, alpha bytes in memory
 * on this machine).
 *
 * put_image may be called from any thread: the buffer is taken over on the
 * next render in the GUI thread. It does not ask for the redraw itself, as
 * that must happen in the GUI thread; the caller arranges one there.
 * Everything else is GUI thread only.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <cairomm/surface.h>

#include "tableau/item.h"

namespace SorrelCanvas {

class Image : public Item
{
public:
	struct Data {
		/* destroy frees the pixels when the data goes, if set */
		Data (uint8_t* d, int w, int h, int s, Cairo::Format fmt, std::function<void (uint8_t*)> destroy)
			: data (d)
			, width (w)
			, height (h)
			, stride (s)
			, format (fmt)
			, _destroy (destroy)
		{
		}
		~Data ()
		{
			if (_destroy) {
				_destroy (data);
			}
		}
		Data (Data const&) = delete;
		Data& operator= (Data const&) = delete;

		uint8_t* data;
		int width;
		int height;
		int stride;
		Cairo::Format format;

	private:
		std::function<void (uint8_t*)> _destroy;
	};

	Image (Container* parent, Cairo::Format, int width, int height);

	/* a buffer of this image's size and format, its pixels allocated (and
	 * zeroed) when asked for; without them the caller sets data and, if
	 * the data is to be freed with the buffer, its own destroy */
	std::shared_ptr<Data> get_image (bool allocate_data = true);
	void put_image (std::shared_ptr<Data>);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

private:
	Cairo::Format _format;
	int _width;
	int _height;
	mutable std::mutex _lock;
	mutable std::shared_ptr<Data> _pending;
	/* the buffer the surface draws from: kept as long as the surface */
	mutable std::shared_ptr<Data> _current;
	mutable Cairo::RefPtr<Cairo::ImageSurface> _surface;
};

} // namespace SorrelCanvas
