/* The mixer's picture of its strips: the strip row, the mix-bus row, the
 * VCA row when its pane shows and the master strip, side by side in an
 * off-screen window, saved as a PNG file. The widgets are borrowed and
 * put back where they were whatever the saving does. */
#include <cerrno>
#include <functional>
#include <list>
#include <memory>

#include <glib/gstdio.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/viewport.h>

#include "kiln/atomic_file.h"
#include "kiln/error.h"
#include "sorrel/session.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

namespace {

/* a widget out of its container for a while, back on destruction */
class Borrowed
{
public:
	Borrowed (Gtk::Widget& w, std::function<void (Gtk::Container&, Gtk::Widget&)> const& put_back)
		: _w (w)
		, _parent (w.get_parent ())
		, _put_back (put_back)
	{
		if (_parent) {
			_parent->remove (_w);
		}
	}
	~Borrowed ()
	{
		if (Gtk::Container* now = _w.get_parent ()) {
			now->remove (_w);
		}
		if (_parent) {
			_put_back (*_parent, _w);
		}
	}
	Gtk::Widget& widget () { return _w; }

private:
	Gtk::Widget& _w;
	Gtk::Container* _parent;
	std::function<void (Gtk::Container&, Gtk::Widget&)> _put_back;
};

void
add_back (Gtk::Container& c, Gtk::Widget& w)
{
	c.add (w);
}

/* a widget hidden for a while, shown again if it was */
class Hidden
{
public:
	explicit Hidden (Gtk::Widget& w)
		: _w (w)
		, _was (w.get_visible ())
	{
		_w.hide ();
	}
	~Hidden ()
	{
		if (_was) {
			_w.show ();
		}
	}

private:
	Gtk::Widget& _w;
	bool _was;
};

} // namespace

bool
Mixer_UI::screenshot (std::string const& path)
{
	if (!_session) {
		return false;
	}
	int const height = strip_packer.get_allocation ().get_height ();
	bool const with_vcas = vca_pane.get_visible ();
	MixerStrip* master = master_strip ();

	bool saved = false;
	{
		Gtk::OffscreenWindow win;
		Gtk::HBox row;
		win.add (row);
		row.show ();

		std::list<std::unique_ptr<Borrowed>> borrowed;
		std::list<std::unique_ptr<Hidden>> hidden;
		auto borrow = [&] (Gtk::Widget& w, std::function<void (Gtk::Container&, Gtk::Widget&)> const& back) {
			borrowed.emplace_back (new Borrowed (w, back));
			row.pack_start (w, false, false);
		};

		borrow (strip_packer, [] (Gtk::Container& c, Gtk::Widget& w) {
			static_cast<Gtk::Box&> (c).pack_start (w, true, true);
		});
		borrow (marten_hpacker, add_back);
		if (with_vcas) {
			borrow (vca_hpacker, add_back);
		}
		if (master) {
			borrow (*master, add_back);
			master->hide_master_spacer (true);
		}
		for (Gtk::Widget* w :
		     { (Gtk::Widget*) &scroller_base, (Gtk::Widget*) &add_button, (Gtk::Widget*) &strip_shadow }) {
			hidden.emplace_back (new Hidden (*w));
		}
		if (with_vcas) {
			hidden.emplace_back (new Hidden (vca_add_button));
			hidden.emplace_back (new Hidden (vca_scroller_base));
		}

		win.set_size_request (row.size_request ().width, height);
		win.show ();
		win.queue_resize ();
		win.queue_draw ();
		if (Glib::RefPtr<Gdk::Window> gw = win.get_window ()) {
			gw->process_updates (true);
		}
		Glib::RefPtr<Gdk::Pixbuf> pb = win.get_pixbuf ();
		/* no half picture at path */
		try {
			if (pb) {
				gchar* png = nullptr;
				gsize size = 0;
				pb->save_to_buffer (png, size, "png");
				std::string why;
				saved = Kiln::write_file_atomically (path, std::string (png, size), why);
				g_free (png);
				if (!saved) {
					Kiln::error << "Cannot save the mixer's picture: " << why << endmsg;
				}
			}
		} catch (Glib::Error const& e) {
			Kiln::error << "Cannot save the mixer's picture to \"" << path << "\": " << e.what ().raw ()
				    << endmsg;
		}
		/* hidden ones shown, then the borrowed put back, last first */
		hidden.clear ();
		while (!borrowed.empty ()) {
			borrowed.pop_back ();
		}
		win.remove ();
		if (master) {
			master->hide_master_spacer (false);
		}
	}
	return saved;
}
