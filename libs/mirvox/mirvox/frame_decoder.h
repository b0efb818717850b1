/* One open video file and its decoder: the file's information and any of
 * its frames, by number, scaled to a size and packed as BGRA or RGB.
 * Opened from a file descriptor the caller has checked (a regular file),
 * so what is decoded is what was checked. Not thread-safe: one thread at a
 * time per decoder; a frame may block for as long as decoding takes and
 * allocates. */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Mirvox {

struct VideoInfo {
	int width = 0;
	int height = 0;
	double aspect = 0; /* display width over height */
	double fps = 0;
	int64_t frames = 0; /* length in video frames */
};

enum class PixelFormat { BGRA, RGB };

class FrameDecoder
{
public:
	/* takes the descriptor in every case; null with a reason on failure.
	 * A picture of more than max_pixels is refused before any of it is
	 * decoded (too_large set). */
	static std::unique_ptr<FrameDecoder> open (int fd, int64_t max_pixels, std::string& error, bool& too_large);
	~FrameDecoder ();

	VideoInfo const& info () const { return _info; }

	/* frame n (clamped to the file's frames) at w x h, rows packed without
	 * padding, alpha 255 */
	bool frame (int64_t n, int w, int h, PixelFormat, std::string& pixels, std::string& error);

	/* the frame last decoded, or -1: a request just after it needs no seek */
	int64_t position () const { return _last_index; }

	static int bytes_per_pixel (PixelFormat f) { return f == PixelFormat::BGRA ? 4 : 3; }

private:
	struct Impl;
	explicit FrameDecoder (std::unique_ptr<Impl>);
	bool decode_to (int64_t n, std::string& error);

	std::unique_ptr<Impl> _impl;
	VideoInfo _info;
	int64_t _last_index = -1;
};

} // namespace Mirvox
