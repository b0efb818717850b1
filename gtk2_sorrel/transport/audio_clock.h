/* AudioClock: the widget that shows and takes time values. Here only what
 * the big clock window needs: the widget with its clock name and style
 * name; it draws no time yet, and its behaviour flags wait for the modes
 * that use them.
 *
 * GUI thread only; building it allocates.
 */
#pragma once

#include <string>

#include "guikit/cairo_widget.h"
#include "sorrel/session_handle.h"

class AudioClock : public Guikit::CairoWidget, public SORREL::SessionHandlePtr
{
  public:
	enum Mode {
		Timecode = 0,
		BBT = 1,
		MinSec = 2,
		Seconds = 3,
		Samples = 4,
	};

	AudioClock (std::string const& clock_name, bool transient, std::string const& widget_name, bool editable,
	            bool follows_playhead, bool duration, bool with_info, bool accept_on_focus_out);

	std::string const& name () const { return _name; }
	bool is_transient () const { return _transient; }

	virtual void set_mode (Mode m, bool) { _mode = m; }
	Mode mode () const { return _mode; }
	void focus () { grab_focus (); }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) {}

  private:
	std::string _name;
	bool        _transient;
	Mode        _mode = Timecode;
};
