/* The video monitor's window: one video file, the frame its session is at
 * (the last seek plus the offset) drawn to fit the window, letterboxed or
 * stretched, with the frame number and timecode on top as asked. Driven by
 * text commands, one a line; it answers "@<status> <key>=<value>" lines on
 * its output. GUI thread only; decoding happens there, once per new frame
 * or size, the latest seek winning when several wait. */
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>

#include "mirvox/frame_decoder.h"

namespace Pellum {

class Monitor
{
public:
	Monitor ();
	~Monitor ();

	/* one command line, without its line break */
	void command (std::string const& line);
	void show ();

	bool quitting () const { return _quit; }

private:
	static gboolean on_expose (GtkWidget*, GdkEventExpose*, gpointer);
	static gboolean on_key (GtkWidget*, GdkEventKey*, gpointer);
	static gboolean on_configure (GtkWidget*, GdkEventConfigure*, gpointer);
	static gboolean on_window_state (GtkWidget*, GdkEventWindowState*, gpointer);
	static gboolean on_delete (GtkWidget*, GdkEvent*, gpointer);

	void load (std::string const& file);
	void window_command (std::string const& what, std::string const& arg);
	void get (std::string const& what);
	void reply (int status, std::string const& key, std::string const& value);
	void resize_percent (int percent);
	void draw ();
	void draw_osd (cairo_t*, int width, int height);
	void redraw () { gtk_widget_queue_draw (_area); }
	int64_t current_frame () const;
	std::string timecode (int64_t frame) const;

	GtkWidget* _window;
	GtkWidget* _area;
	std::unique_ptr<Mirvox::FrameDecoder> _video;
	std::string _file;

	int64_t _seek = 0;
	int64_t _offset = 0;
	double _fps_override = -1;
	int _osd = 10;
	std::string _osd_family = "monospace";
	bool _letterbox = true;
	bool _ontop = false;
	bool _fullscreen = false;
	bool _notify_keys = false;
	bool _notify_settings = false;
	bool _quit = false;

	/* the picture last decoded, for its frame and size */
	std::string _pixels;
	int64_t _shown = -1;
	int _shown_w = 0;
	int _shown_h = 0;
	std::string _failed; /* why the frame is not there */

	int _x = -1, _y = -1, _w = 0, _h = 0;
};

} // namespace Pellum
