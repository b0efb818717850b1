/*
 * Runs text commands for a video window and paints the frame they select. command splits a line
 * and changes the state; seeks and most display settings then just ask for a redraw, and decoding
 * waits until draw runs on an expose. The signal handlers get the Monitor as their data and report
 * keys, moves and window states through reply once notify has asked for them. A quit command or a
 * failed reply only sets a flag, which the input loop has to check, while closing the window ends
 * the main loop directly.
 */
#include "monitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace Pellum {

namespace {

// The whole string must be a number: "12a" fails and leaves v alone. A value out of range is not
// refused, as strtoll clamps it to the nearest limit.
bool
to_int64 (std::string const& s, int64_t& v)
{
	if (s.empty ()) {
		return false;
	}
	char* end = nullptr;
	long long const x = strtoll (s.c_str (), &end, 10);
	if (*end) {
		return false;
	}
	v = x;
	return true;
}

/* "on", "1" and "off", "0" */
bool
to_flag (std::string const& s, bool& v)
{
	if (s == "on" || s == "1") {
		v = true;
		return true;
	}
	if (s == "off" || s == "0") {
		v = false;
		return true;
	}
	return false;
}

/* the font file's family, added to this program's fonts */
std::string
font_family (std::string const& path)
{
	// The file has to join the current fontconfig setup first, since Pango looks fonts up by
	// family name and not by path.
	if (!FcConfigAppFontAddFile (nullptr, (FcChar8 const*) path.c_str ())) {
		return std::string ();
	}
	int count = 0;
	FcPattern* p = FcFreeTypeQuery ((FcChar8 const*) path.c_str (), 0, nullptr, &count);
	if (!p) {
		return std::string ();
	}
	FcChar8* family = nullptr;
	std::string f;
	// The family string belongs to the pattern, so it is copied before the pattern is destroyed.
	if (FcPatternGetString (p, FC_FAMILY, 0, &family) == FcResultMatch && family) {
		f = (char const*) family;
	}
	FcPatternDestroy (p);
	return f;
}

} // namespace

// Each handler is given this as a bare pointer, so the Monitor must stay in place as long as its
// window; the destructor ends both together.
Monitor::Monitor ()
{
	_window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
	gtk_window_set_title (GTK_WINDOW (_window), "Video Monitor");
	gtk_window_set_default_size (GTK_WINDOW (_window), 320, 180);
	_area = gtk_drawing_area_new ();
	gtk_widget_set_size_request (_area, 32, 18);
	gtk_container_add (GTK_CONTAINER (_window), _area);
	gtk_widget_set_can_focus (_window, TRUE);
	gtk_widget_add_events (_window, GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
	g_signal_connect (_area, "expose-event", G_CALLBACK (on_expose), this);
	g_signal_connect (_window, "key-press-event", G_CALLBACK (on_key), this);
	g_signal_connect (_window, "configure-event", G_CALLBACK (on_configure), this);
	g_signal_connect (_window, "window-state-event", G_CALLBACK (on_window_state), this);
	g_signal_connect (_window, "delete-event", G_CALLBACK (on_delete), this);
}

Monitor::~Monitor ()
{
	gtk_widget_destroy (_window);
}

void
Monitor::show ()
{
	gtk_widget_show_all (_window);
}

void
Monitor::reply (int status, std::string const& key, std::string const& value)
{
	/* a line break would end the reply early */
	std::string v = value;
	for (char& c : v) {
		if (c == '\n' || c == '\r') {
			c = ' ';
		}
	}
	// Prints lines such as "@201 offset=5". The flush is needed after each one: output to a pipe
	// is buffered in blocks, and the reader would wait for a reply that is still held here.
	if (printf ("@%03d %s=%s\n", status, key.c_str (), v.c_str ()) < 0 || fflush (stdout) != 0) {
		/* nobody reads us any more */
		_quit = true;
	}
}

// "window size 640x360" gives the verb window, what size and arg 640x360. load takes everything
// after the verb, so file names may contain spaces. Commands such as seek and set answer only when
// they fail.
void
Monitor::command (std::string const& line)
{
	std::string::size_type const sp = line.find (' ');
	std::string const verb = line.substr (0, sp);
	std::string const rest = sp == std::string::npos ? std::string () : line.substr (sp + 1);
	std::string::size_type const sp2 = rest.find (' ');
	std::string const what = rest.substr (0, sp2);
	std::string const arg = sp2 == std::string::npos ? std::string () : rest.substr (sp2 + 1);

	if (verb == "load") {
		load (rest);
	} else if (verb == "seek") {
		int64_t n;
		if (to_int64 (rest, n)) {
			_seek = n;
			redraw ();
		} else {
			reply (400, "seek", "not a frame number");
		}
	} else if (verb == "set") {
		int64_t n;
		if (what == "offset" && to_int64 (arg, n)) {
			_offset = n;
			redraw ();
		} else if (what == "fps") {
			// Text that is no number reads as 0, so it clears the override just as zero or a
			// negative rate does.
			double const f = atof (arg.c_str ());
			_fps_override = f > 0 ? f : -1;
			redraw ();
		} else if (what == "seekmode" || what == "override") {
			/* frames are always decoded exactly; nothing to choose */
		} else {
			reply (400, "set", "unknown setting " + what);
		}
	} else if (verb == "window") {
		window_command (what, arg);
	} else if (verb == "osd") {
		int64_t n;
		if (what == "mode" && to_int64 (arg, n)) {
			// Bit 64 is dropped from the mode: 67 is kept as 3, and get osdcfg answers 3.
			_osd = (int) n & ~64;
			redraw ();
		} else if (what == "font") {
			std::string const f = font_family (arg);
			if (!f.empty ()) {
				_osd_family = f;
				redraw ();
			} else {
				reply (404, "osd font", "cannot read " + arg);
			}
		} else {
			reply (400, "osd", "unknown " + what);
		}
	} else if (verb == "notify") {
		if (what == "keyboard") {
			_notify_keys = true;
		} else if (what == "settings") {
			_notify_settings = true;
		}
	} else if (verb == "get") {
		get (what);
	} else if (verb == "jack") {
		/* there is no transport here to follow: the GUI seeks instead */
		reply (501, "jack", "not supported, follow by seeks");
	} else if (verb == "quit") {
		_quit = true;
	} else if (!verb.empty ()) {
		reply (400, "command", "unknown " + verb);
	}
}

// The old video goes first, so a failed load leaves none. The file name is kept even then, as
// draw_osd uses it to tell a failed load from no load at all.
void
Monitor::load (std::string const& file)
{
	_video.reset ();
	// Without this, the same frame number at the same size would count as already decoded, and the
	// old file's picture would stay.
	_shown = -1;
	_file = file;
	// O_NONBLOCK keeps the open from hanging on a pipe without a writer. The check below refuses
	// whatever is not a regular file, and the flag is taken off again before decoding.
	int const fd = ::open (file.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	struct stat sb;
	if (fd < 0 || fstat (fd, &sb) != 0 || !S_ISREG (sb.st_mode)) {
		if (fd >= 0) {
			::close (fd);
		}
		reply (403, "load", "no such video file: " + file);
		redraw ();
		return;
	}
	fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) & ~O_NONBLOCK);
	std::string error;
	bool too_large = false;
	/* the user's own file: as large as the decoders take */
	_video = Mirvox::FrameDecoder::open (fd, INT64_MAX, error, too_large);
	if (!_video) {
		reply (403, "load", file + ": " + error);
		redraw ();
		return;
	}
	gchar* base = g_path_get_basename (file.c_str ());
	gtk_window_set_title (GTK_WINDOW (_window), (std::string ("Video Monitor - ") + base).c_str ());
	g_free (base);
	reply (200, "load", "ok");
	redraw ();
}

void
Monitor::resize_percent (int percent)
{
	if (!_video || percent < 1) {
		return;
	}
	Mirvox::VideoInfo const& i = _video->info ();
	// The width follows from the height and the display aspect, not from the stored width, so
	// pixels that are not square come out right. A video 720 high with an aspect of 16:9 at 50
	// percent gives 640 by 360. Very small results stop at 32 by 18.
	int const h = std::max (18, i.height * percent / 100);
	int const w = std::max (32, (int) std::lround (h * i.aspect));
	gtk_window_resize (GTK_WINDOW (_window), w, h);
}

// An on or off word that to_flag does not know fails its condition and ends in the error reply at
// the bottom.
void
Monitor::window_command (std::string const& what, std::string const& arg)
{
	bool flag = false;
	if (what == "resize") {
		resize_percent (atoi (arg.c_str ()));
	} else if (what == "ontop" && to_flag (arg, flag)) {
		// Stored before the window manager acts, so on_window_state finds no difference when the
		// request is granted and sends no notice for the GUI's own command. The same holds for
		// fullscreen.
		_ontop = flag;
		gtk_window_set_keep_above (GTK_WINDOW (_window), flag);
	} else if (what == "zoom" && to_flag (arg, flag)) {
		_fullscreen = flag;
		if (flag) {
			gtk_window_fullscreen (GTK_WINDOW (_window));
		} else {
			gtk_window_unfullscreen (GTK_WINDOW (_window));
		}
	} else if (what == "letterbox" && to_flag (arg, flag)) {
		_letterbox = flag;
		redraw ();
	} else if (what == "xy") {
		int x, y;
		if (sscanf (arg.c_str (), "%d,%d", &x, &y) == 2) {
			gtk_window_move (GTK_WINDOW (_window), x, y);
		}
	} else if (what == "size") {
		int w, h;
		if (sscanf (arg.c_str (), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w < 16384 && h < 16384) {
			gtk_window_resize (GTK_WINDOW (_window), w, h);
		}
	} else {
		reply (400, "window", "unknown " + what + " " + arg);
	}
}

// Reply keys do not always match the name asked for: ontop is answered as windowontop and osdcfg
// as osdmode.
void
Monitor::get (std::string const& what)
{
	if (what == "windowsize") {
		int w, h;
		gtk_window_get_size (GTK_WINDOW (_window), &w, &h);
		reply (201, "windowsize", std::to_string (w) + "x" + std::to_string (h));
	} else if (what == "windowpos") {
		int x, y;
		gtk_window_get_position (GTK_WINDOW (_window), &x, &y);
		reply (201, "windowpos", std::to_string (x) + "," + std::to_string (y));
	} else if (what == "letterbox") {
		reply (201, "letterbox", _letterbox ? "1" : "0");
	} else if (what == "fullscreen") {
		reply (201, "fullscreen", _fullscreen ? "1" : "0");
	} else if (what == "ontop") {
		reply (201, "windowontop", _ontop ? "1" : "0");
	} else if (what == "offset") {
		reply (201, "offset", std::to_string (_offset));
	} else if (what == "osdcfg") {
		reply (201, "osdmode", std::to_string (_osd));
	} else {
		reply (400, "get", "unknown " + what);
	}
}

// May be negative or past the end, for instance seek 10 with offset -25; draw checks the range
// before it decodes.
int64_t
Monitor::current_frame () const
{
	return _seek + _offset;
}

// Counts with the rate rounded to whole frames and skips no numbers, so 29.97 counts as 30. At
// that rate frame 108130 is 01:00:04:10: 3604 full seconds and 10 frames.
std::string
Monitor::timecode (int64_t frame) const
{
	double const fps = _fps_override > 0 ? _fps_override : (_video ? _video->info ().fps : 25);
	// At least 1, as a rate below 0.5 would round to 0 and the divisions below would fail.
	int64_t const per_second = std::max<int64_t> (1, (int64_t) std::lround (fps));
	bool const negative = frame < 0;
	int64_t f = negative ? -frame : frame;
	char buf[64];
	snprintf (buf, sizeof (buf), "%s%02lld:%02lld:%02lld:%02lld", negative ? "-" : "",
		  (long long) (f / (per_second * 3600)), (long long) (f / (per_second * 60) % 60),
		  (long long) (f / per_second % 60), (long long) (f % per_second));
	return buf;
}

gboolean
Monitor::on_expose (GtkWidget*, GdkEventExpose*, gpointer self)
{
	static_cast<Monitor*> (self)->draw ();
	return TRUE;
}

// Paints black first, which leaves the bars beside the picture black, and the whole area when the
// frame is out of range.
void
Monitor::draw ()
{
	GtkAllocation a;
	gtk_widget_get_allocation (_area, &a);
	int const W = a.width;
	int const H = a.height;
	cairo_t* cr = gdk_cairo_create (gtk_widget_get_window (_area));
	cairo_set_source_rgb (cr, 0, 0, 0);
	cairo_paint (cr);

	int64_t const frame = current_frame ();
	if (_video && frame >= 0 && frame < _video->info ().frames) {
		int w = W, h = H;
		if (_letterbox) {
			double const aspect = _video->info ().aspect;
			// An area of 1000 by 500 has the ratio 2; for a video of aspect 1.5 the height stays
			// 500, the width becomes 750 and 125 pixels are left on each side. Without letterbox
			// the picture is stretched to the area.
			if ((double) W / H > aspect) {
				w = std::max (1, (int) std::lround (H * aspect));
			} else {
				h = std::max (1, (int) std::lround (W / aspect));
			}
		}
		// Decodes only when the frame or the size has changed, so a plain expose paints the pixels
		// already held.
		if (frame != _shown || w != _shown_w || h != _shown_h) {
			std::string error;
			if (_video->frame (frame, w, h, Mirvox::PixelFormat::BGRA, _pixels, error)) {
				_shown = frame;
				_shown_w = w;
				_shown_h = h;
				_failed.clear ();
			} else {
				// Marks the buffer as holding no frame, so the next expose tries again; the error
				// is shown by draw_osd meanwhile.
				_shown = -1;
				_failed = error;
			}
		}
		if (_shown >= 0) {
			// The surface uses _pixels in place without a copy, so it must be gone before the next
			// decode writes there. RGB24 ignores the fourth byte of each pixel.
			cairo_surface_t* s = cairo_image_surface_create_for_data ((unsigned char*) &_pixels[0],
										  CAIRO_FORMAT_RGB24, w, h, w * 4);
			cairo_set_source_surface (cr, s, (W - w) / 2, (H - h) / 2);
			cairo_paint (cr);
			cairo_surface_destroy (s);
		}
	}
	draw_osd (cr, W, H);
	cairo_destroy (cr);
}

// Messages about a missing or failed video show in any mode. Otherwise bit 1 adds the frame
// number, bit 2 the timecode and bit 8 a dark box behind the text, which does nothing alone. Mode
// 3 at frame 50 and 25 fps shows "Frame: 50  00:00:02:00".
void
Monitor::draw_osd (cairo_t* cr, int W, int H)
{
	std::string text;
	int64_t const frame = current_frame ();
	if (!_video) {
		text = _file.empty () ? "no video" : "cannot open the video";
	} else if (!_failed.empty ()) {
		text = _failed;
	} else {
		if (_osd & 1) {
			text += "Frame: " + std::to_string (frame);
		}
		if (_osd & 2) {
			text += (text.empty () ? "" : "  ") + timecode (frame);
		}
	}
	if (text.empty ()) {
		return;
	}
	PangoLayout* layout = pango_cairo_create_layout (cr);
	PangoFontDescription* fd = pango_font_description_from_string (_osd_family.c_str ());
	// A twelfth of the height, held between 8 and 28 pixels: a window 180 high gets 15.
	pango_font_description_set_absolute_size (fd, std::max (8, std::min (H / 12, 28)) * PANGO_SCALE);
	pango_layout_set_font_description (layout, fd);
	pango_layout_set_text (layout, text.c_str (), -1);
	int tw, th;
	pango_layout_get_pixel_size (layout, &tw, &th);
	int const x = (W - tw) / 2;
	int const y = H - th - std::max (4, H / 30);
	if (_osd & 8) {
		cairo_set_source_rgba (cr, 0, 0, 0, 0.7);
		cairo_rectangle (cr, x - 6, y - 3, tw + 12, th + 6);
		cairo_fill (cr);
	}
	cairo_set_source_rgb (cr, 1, 1, 1);
	cairo_move_to (cr, x, y);
	pango_cairo_show_layout (cr, layout);
	pango_font_description_free (fd);
	g_object_unref (layout);
}

gboolean
Monitor::on_key (GtkWidget*, GdkEventKey* e, gpointer self)
{
	Monitor* m = static_cast<Monitor*> (self);
	if (m->_notify_keys) {
		m->reply (310, "keypress", std::to_string (e->keyval));
	}
	return TRUE;
}

// Compares with the last place and size and reports just what differs. The values are stored even
// when nobody asked for notices, so turning them on later does not report old moves. FALSE lets
// GTK go on with its own handling.
gboolean
Monitor::on_configure (GtkWidget*, GdkEventConfigure*, gpointer self)
{
	Monitor* m = static_cast<Monitor*> (self);
	int x, y, w, h;
	gtk_window_get_position (GTK_WINDOW (m->_window), &x, &y);
	gtk_window_get_size (GTK_WINDOW (m->_window), &w, &h);
	if (m->_notify_settings) {
		if (x != m->_x || y != m->_y) {
			m->reply (201, "windowpos", std::to_string (x) + "," + std::to_string (y));
		}
		if (w != m->_w || h != m->_h) {
			m->reply (201, "windowsize", std::to_string (w) + "x" + std::to_string (h));
		}
	}
	m->_x = x;
	m->_y = y;
	m->_w = w;
	m->_h = h;
	return FALSE;
}

gboolean
Monitor::on_window_state (GtkWidget*, GdkEventWindowState* e, gpointer self)
{
	Monitor* m = static_cast<Monitor*> (self);
	bool const full = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
	bool const above = e->new_window_state & GDK_WINDOW_STATE_ABOVE;
	/* a window manager that has its say: what it did is the state */
	if ((e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && full != m->_fullscreen) {
		m->_fullscreen = full;
		if (m->_notify_settings) {
			m->reply (201, "fullscreen", full ? "1" : "0");
		}
	}
	// Only a bit that this event changed is looked at, and it is reported only if it differs from
	// what was last asked for or seen.
	if ((e->changed_mask & GDK_WINDOW_STATE_ABOVE) && above != m->_ontop) {
		m->_ontop = above;
		if (m->_notify_settings) {
			m->reply (201, "windowontop", above ? "1" : "0");
		}
	}
	return FALSE;
}

gboolean
Monitor::on_delete (GtkWidget*, GdkEvent*, gpointer self)
{
	static_cast<Monitor*> (self)->_quit = true;
	gtk_main_quit ();
	// TRUE keeps GTK from destroying the window here; the destructor does that after the main loop
	// has ended.
	return TRUE;
}

} // namespace Pellum
