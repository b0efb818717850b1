/* MouseCursors: the set of pointer shapes the editor uses, chosen by the
 * GUI configuration's icon set. The default set is built in; another set
 * is a folder "icons/<set>" of the data path with an image per shape
 * ("<name>.png") and an optional "hotspots" file of "<name> x y" lines
 * that moves the image's hotspot from its default. A shape the set has
 * no image for is the default set's, with a warning. GUI thread only.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include <gdkmm/cursor.h>

class MouseCursors
{
public:
	MouseCursors ();

	/* the set of that name; the shapes every set has until sets of
	 * their own are installed */
	void set_cursor_set (std::string const& name);
	std::string const& cursor_set () const { return _cursor_set; }

	Gdk::Cursor* grabber () const { return _grabber.get (); }
	Gdk::Cursor* grabber_note () const { return _grabber_note.get (); }
	Gdk::Cursor* selector () const { return _selector.get (); }
	Gdk::Cursor* scissors () const { return _scissors.get (); }
	Gdk::Cursor* left_side_trim () const { return _left_side_trim.get (); }
	Gdk::Cursor* right_side_trim () const { return _right_side_trim.get (); }
	/* a start or end trim that keeps the fade's far end in place */
	Gdk::Cursor* anchored_left_side_trim () const { return _anchored_left_side_trim.get (); }
	Gdk::Cursor* anchored_right_side_trim () const { return _anchored_right_side_trim.get (); }
	Gdk::Cursor* left_side_trim_right_only () const { return _left_side_trim_right_only.get (); }
	Gdk::Cursor* right_side_trim_left_only () const { return _right_side_trim_left_only.get (); }
	Gdk::Cursor* fade_in () const { return _fade_in.get (); }
	Gdk::Cursor* fade_out () const { return _fade_out.get (); }
	Gdk::Cursor* fader () const { return _fader.get (); }
	Gdk::Cursor* speaker () const { return _speaker.get (); }
	Gdk::Cursor* cross_hair () const { return _cross_hair.get (); }
	Gdk::Cursor* time_fx () const { return _time_fx.get (); }
	Gdk::Cursor* midi_pencil () const { return _midi_pencil.get (); }
	Gdk::Cursor* up_down () const { return _up_down.get (); }
	Gdk::Cursor* left_pointer () const { return _left_pointer.get (); }
	Gdk::Cursor* zoom_in () const { return _zoom_in.get (); }
	Gdk::Cursor* zoom_out () const { return _zoom_out.get (); }
	/* the summary's view box: its edges resize it, elsewhere it moves */
	Gdk::Cursor* resize_left () const { return _resize_left.get (); }
	Gdk::Cursor* resize_top_left () const { return _resize_top_left.get (); }
	Gdk::Cursor* resize_top () const { return _resize_top.get (); }
	Gdk::Cursor* resize_top_right () const { return _resize_top_right.get (); }
	Gdk::Cursor* resize_right () const { return _resize_right.get (); }
	Gdk::Cursor* resize_bottom_right () const { return _resize_bottom_right.get (); }
	Gdk::Cursor* resize_bottom () const { return _resize_bottom.get (); }
	Gdk::Cursor* resize_bottom_left () const { return _resize_bottom_left.get (); }
	Gdk::Cursor* move () const { return _move.get (); }
	Gdk::Cursor* expand_left_right () const { return _expand_left_right.get (); }
	Gdk::Cursor* expand_up_down () const { return _expand_up_down.get (); }
	/* shows nothing: the pointer is hidden while scrubbing */
	Gdk::Cursor* hidden () const { return _hidden.get (); }
	/* while a long operation blocks the program */
	Gdk::Cursor* watch () const { return _watch.get (); }

	/* no shape of its own: a marker that means "leave the cursor as it
	 * is"; made on first use, the same one for the set's life */
	Gdk::Cursor* invalid () const;
	bool is_invalid (Gdk::Cursor const* c) const { return c && c == _invalid.get (); }

	/* the loaded set's hotspot for an image, if its file names one */
	bool hotspot (std::string const& image, int& x, int& y) const;

private:
	std::string _cursor_set;
	std::map<std::string, std::pair<int, int>> _hotspots;
	void load_hotspots (std::string const& path);
	Gdk::Cursor* make_cursor (char const* image, int x, int y, Gdk::CursorType builtin);
	std::unique_ptr<Gdk::Cursor> _grabber;
	std::unique_ptr<Gdk::Cursor> _grabber_note;
	std::unique_ptr<Gdk::Cursor> _selector;
	std::unique_ptr<Gdk::Cursor> _scissors;
	std::unique_ptr<Gdk::Cursor> _left_side_trim;
	std::unique_ptr<Gdk::Cursor> _right_side_trim;
	std::unique_ptr<Gdk::Cursor> _anchored_left_side_trim;
	std::unique_ptr<Gdk::Cursor> _anchored_right_side_trim;
	std::unique_ptr<Gdk::Cursor> _left_side_trim_right_only;
	std::unique_ptr<Gdk::Cursor> _right_side_trim_left_only;
	std::unique_ptr<Gdk::Cursor> _fade_in;
	std::unique_ptr<Gdk::Cursor> _fade_out;
	std::unique_ptr<Gdk::Cursor> _fader;
	std::unique_ptr<Gdk::Cursor> _speaker;
	std::unique_ptr<Gdk::Cursor> _cross_hair;
	std::unique_ptr<Gdk::Cursor> _time_fx;
	std::unique_ptr<Gdk::Cursor> _midi_pencil;
	std::unique_ptr<Gdk::Cursor> _up_down;
	std::unique_ptr<Gdk::Cursor> _left_pointer;
	std::unique_ptr<Gdk::Cursor> _zoom_in;
	std::unique_ptr<Gdk::Cursor> _zoom_out;
	std::unique_ptr<Gdk::Cursor> _resize_left;
	std::unique_ptr<Gdk::Cursor> _resize_top_left;
	std::unique_ptr<Gdk::Cursor> _resize_top;
	std::unique_ptr<Gdk::Cursor> _resize_top_right;
	std::unique_ptr<Gdk::Cursor> _resize_right;
	std::unique_ptr<Gdk::Cursor> _resize_bottom_right;
	std::unique_ptr<Gdk::Cursor> _resize_bottom;
	std::unique_ptr<Gdk::Cursor> _resize_bottom_left;
	std::unique_ptr<Gdk::Cursor> _move;
	std::unique_ptr<Gdk::Cursor> _expand_left_right;
	std::unique_ptr<Gdk::Cursor> _expand_up_down;
	std::unique_ptr<Gdk::Cursor> _hidden;
	std::unique_ptr<Gdk::Cursor> _watch;
	mutable std::unique_ptr<Gdk::Cursor> _invalid;
};
