/* TimeInfoBox: the start, end and length clocks of the editor's selection,
 * one row each, in one display mode; a click on the start or end clock
 * moves the playhead there.
 *
 * GUI thread only; it owns its clocks.
 */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "guikit/cairo_packer.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

class AudioClock;

class TimeInfoBox : public Guikit::CairoHPacker, public SORREL::SessionHandlePtr
{
public:
	explicit TimeInfoBox (std::string const& name);
	~TimeInfoBox ();

	void set_session (SORREL::Session*);

	AudioClock& start_clock () { return *selection_start; }
	AudioClock& end_clock () { return *selection_end; }
	AudioClock& length_clock () { return *selection_length; }

	/* the three clocks take src's mode */
	void sync_selection_mode (AudioClock* src);
	/* button 1 on the start or end clock locates there */
	bool clock_button_release_event (GdkEventButton*, AudioClock* src);

	/* the extent of what the editor's mouse mode makes of its selection */
	void selection_changed ();
	void track_mouse_mode ();
	void region_selection_changed ();

private:
	std::unique_ptr<AudioClock> selection_start;
	std::unique_ptr<AudioClock> selection_end;
	std::unique_ptr<AudioClock> selection_length;
	Gtk::Table table;
	Gtk::Label start_label;
	Gtk::Label end_label;
	Gtk::Label length_label;
	bool syncing_selection;
	Kiln::ScopedConnectionList editor_connections;
	Kiln::ScopedConnectionList playlist_connections;

	void show_range (SORREL::samplepos_t start, SORREL::samplepos_t end);
	void set_off ();
	bool smart_mode () const;
};
