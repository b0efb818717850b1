/*
 * Paints a placeholder as soon as a video frame is assigned, then lets a worker thread replace it
 * with the server's picture. set_videoframe() records the frame and passes it to request(), which
 * either starts fetch() or leaves the number for the running one. fetch() loops until no newer
 * number waits, and show() puts the result into the image. GUI thread and worker share busy, the
 * wanted frame and the queued one under request_lock.
 */
#include "video/video_image_frame.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include <glibmm/timer.h>

#include "tableau/item.h"

#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "video/video_server_requests.h"

using std::string;

namespace {

// Cairo's ARGB32 is a native-endian 32-bit word, so on a little-endian machine the bytes lie as
// blue, green, red, alpha. Colours are premultiplied by alpha, so a fully transparent pixel is all
// zeros.
void
put (uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
	p[0] = b;
	p[1] = g;
	p[2] = r;
	p[3] = a;
}

} // namespace

VideoImageFrame::VideoImageFrame (PublicEditor& ed, SorrelCanvas::Container& parent, int w, int h, string url,
				  string file)
	: editor (ed)
	, _parent (parent)
	, width (w)
	, height (h)
	, right_end (-1)
	, server_url (url)
	, filename (file)
	, unit_position (ed.sample_to_pixel (0))
	, sample_position (0)
	, video_frame (-1)
{
	image = new SorrelCanvas::Image (&parent, Cairo::FORMAT_ARGB32, width, height);
	Pixels const px = image->get_image (true);
	fill (px, 0, 0, 0);
	draw_line (px);
	draw_cross (px);
	image->put_image (px);
	/* a thumbnail is part of the lane: its events are the lane's */
	image->Event.connect (
		[this] (GdkEvent* ev) { return editor.canvas_events ().canvas_videotl_bar_event (ev, &_parent); });
}

VideoImageFrame::~VideoImageFrame ()
{
	// The worker draws into the image and must have ended before the image is deleted; destroying
	// a std::thread that is still joinable would also end the program.
	if (fetch_thread.joinable ()) {
		fetch_thread.join ();
	}
	delete image;
}

void
VideoImageFrame::set_position (int64_t sample)
{
	double const x = editor.sample_to_pixel (sample);
	image->move (SorrelCanvas::Duple (x - unit_position, 0));
	sample_position = sample;
	unit_position = x;
}

void
VideoImageFrame::set_videoframe (int64_t videoframenumber, int re)
{
	if (video_frame == videoframenumber && right_end == re) {
		return;
	}
	video_frame = videoframenumber;
	right_end = re;

	Pixels const px = image->get_image (true);
	fill (px, 0, 0, 0);
	draw_cross (px);
	draw_line (px);
	cut_rightend (px);
	image->put_image (px);
	ImageUpdated (); /* EMIT SIGNAL */

	request (videoframenumber);
}

void
VideoImageFrame::request (int64_t frame)
{
	{
		std::lock_guard<std::mutex> l (request_lock);
		if (busy) {
			queued_frame = frame;
			request_queued = true;
			return;
		}
		busy = true;
		request_queued = false;
		wanted_frame = frame;
	}
	/* a thread that let go of the frame has ended or is about to */
	if (fetch_thread.joinable ()) {
		fetch_thread.join ();
	}
	try {
		fetch_thread = std::thread (&VideoImageFrame::fetch, this);
	} catch (std::system_error const& e) {
		printf ("thread creation failed. %i\n", e.code ().value ());
		show (nullptr);
		// No worker exists to clear busy here; left set, it would send later requests to the queue
		// with nobody to serve them.
		std::lock_guard<std::mutex> l (request_lock);
		busy = false;
	}
}

// If frames 11 and 12 are requested while 10 is being fetched, 12 overwrites 11 in the queue, the
// answer for 10 is dropped and the loop goes on with 12.
void
VideoImageFrame::fetch ()
{
	for (;;) {
		int64_t frame;
		{
			std::lock_guard<std::mutex> l (request_lock);
			frame = wanted_frame;
		}
		string const url = VideoServer::thumbnail_url (server_url, frame, width, height, filename);
		string body;
		int const status = VideoServer::fetch_frame (url, (size_t) width * height * 4, body);
		bool const ok = status == 200 && !body.empty ();
		if (!ok) {
			printf ("no-video frame: video-server returned http-status: %d\n", status);
		}
		/* an answer to an outdated request is of no use */
		if (!take_queued (false)) {
			continue;
		}
		show (ok ? &body : nullptr);
		/* caps the picture rate of one frame */
		Glib::usleep (40000);
		if (take_queued (true)) {
			return;
		}
	}
}

bool
VideoImageFrame::take_queued (bool release)
{
	std::lock_guard<std::mutex> l (request_lock);
	if (!request_queued) {
		/* in the same hold as the test, or a request could slip between */
		if (release) {
			busy = false;
		}
		return true;
	}
	wanted_frame = queued_frame;
	request_queued = false;
	return false;
}

void
VideoImageFrame::show (string const* body)
{
	Pixels const px = image->get_image (true);
	if (body) {
		/* rows of the server's frame are the image's rows: the stride of
		 * 32-bit pixels has no padding */
		memcpy (px->data, body->data (), std::min (body->size (), (size_t) px->stride * height));
		draw_line (px);
		cut_rightend (px);
	} else {
		fill (px, 128, 0, 0);
		draw_cross (px);
		draw_line (px);
		cut_rightend (px);
	}
	image->put_image (px);
	ImageUpdated (); /* EMIT SIGNAL */
}

void
VideoImageFrame::fill (Pixels const& px, uint8_t r, uint8_t g, uint8_t b) const
{
	for (int y = 0; y < height; ++y) {
		uint8_t* row = px->data + y * px->stride;
		for (int x = 0; x < width; ++x) {
			put (row + 4 * x, r, g, b, 255);
		}
	}
}

void
VideoImageFrame::draw_line (Pixels const& px) const
{
	if (width < 1) {
		return;
	}
	for (int y = 0; y < height; ++y) {
		put (px->data + y * px->stride, 255, 255, 255, 255);
	}
}

// Both diagonals are drawn in one pass, the second mirrored in x. At 160 by 90, x = 80 gives y =
// 45 and x = 159 gives y = 89, so y stays below height.
void
VideoImageFrame::draw_cross (Pixels const& px) const
{
	if (height < 1) {
		return;
	}
	for (int x = 0; x < width; ++x) {
		int const y = (x * height) / width;
		uint8_t* row = px->data + y * px->stride;
		put (row + 4 * x, 192, 192, 192, 255);
		put (row + 4 * (width - 1 - x), 192, 192, 192, 255);
	}
}

// A right end of -1, or one at or past the width, leaves the picture whole. With width 160 and
// right end 100, column 100 turns grey and 101 to 159 transparent.
void
VideoImageFrame::cut_rightend (Pixels const& px) const
{
	int const re = right_end;
	if (re < 0 || re >= width) {
		return;
	}
	for (int y = 0; y < height; ++y) {
		uint8_t* row = px->data + y * px->stride;
		put (row + 4 * re, 192, 192, 192, 255);
		for (int x = re + 1; x < width; ++x) {
			put (row + 4 * x, 0, 0, 0, 0);
		}
	}
}
