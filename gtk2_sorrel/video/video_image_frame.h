/* VideoImageFrame: one thumbnail of the editor's video lane, a canvas
 * image that shows one video frame fetched from the video server.
 *
 * Made, placed and given frames in the GUI thread; each fetch runs in a
 * thread of the frame's own, at most one at a time, and hands its picture
 * to the image from there. ImageUpdated is emitted in either thread.
 * Destruction waits for a running fetch, its retries included.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sigc++/trackable.h>

#include "kiln/signals.h"

#include "tableau/image.h"

class PublicEditor;

namespace SorrelCanvas {
class Container;
}

class VideoImageFrame : public sigc::trackable
{
public:
	VideoImageFrame (PublicEditor&, SorrelCanvas::Container& parent, int width, int height, std::string server_url,
			 std::string filename);
	virtual ~VideoImageFrame ();

	void set_position (int64_t sample);
	void set_videoframe (int64_t videoframe, int right_end = -1);

	int64_t get_video_frame_number () const { return video_frame; }
	int get_rightend () const { return right_end; }
	int64_t get_sample_position () const { return sample_position; }
	SorrelCanvas::Image* image_item () const { return image; }

	Kiln::Signal0<void> ImageUpdated;
	/* for the one who listens to ImageUpdated: ends with the frame */
	Kiln::ScopedConnection updated_connection;

private:
	typedef std::shared_ptr<SorrelCanvas::Image::Data> Pixels;

	PublicEditor& editor;
	SorrelCanvas::Container& _parent;
	SorrelCanvas::Image* image;
	int width;
	int height;
	std::atomic<int> right_end;
	std::string server_url;
	std::string filename;
	double unit_position;
	int64_t sample_position;
	std::atomic<int64_t> video_frame;

	/* busy: a fetch thread holds the frame; only the newest request made
	 * meanwhile is remembered */
	std::mutex request_lock;
	bool busy = false;
	int64_t wanted_frame = -1;
	int64_t queued_frame = -1;
	bool request_queued = false;
	std::thread fetch_thread;

	void request (int64_t frame);
	void fetch ();
	/* false when the thread is to fetch the newer queued frame; with
	 * release, true also lets go of the frame */
	bool take_queued (bool release);
	void show (std::string const* body);

	void fill (Pixels const&, uint8_t r, uint8_t g, uint8_t b) const;
	void draw_line (Pixels const&) const;
	void draw_cross (Pixels const&) const;
	void cut_rightend (Pixels const&) const;
};
