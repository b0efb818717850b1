/* InsertRemoveTimeDialog: where a stretch of time starts and how long it
 * is, for the editor's insert-time and remove-time commands, with what
 * moves along: regions the position cuts (insert only), all playlists of
 * the tracks, regions and markers glued to music time, locked markers and
 * the tempo map. The insert or remove button ends the run with OK unless
 * the length is zero. GUI thread only. */
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "config/editing.h"
#include "config/sorrel_dialog.h"
#include "sorrel/types.h"

class AudioClock;
class PublicEditor;

class InsertRemoveTimeDialog : public SorrelDialog
{
public:
	InsertRemoveTimeDialog (PublicEditor&, bool remove);
	~InsertRemoveTimeDialog ();

	SORREL::samplepos_t position () const;
	SORREL::samplecnt_t distance () const;
	Editing::InsertTimeOption intersected_region_action ();
	bool all_playlists () const { return _all_playlists.get_active (); }
	bool move_glued () const { return _move_glued.get_active (); }
	bool move_markers () const { return _move_markers.get_active (); }
	bool move_glued_markers () const { return _move_glued_markers.get_active (); }
	bool move_locked_markers () const { return _move_locked_markers.get_active (); }
	bool move_tempos () const { return _move_tempos.get_active (); }

	/* for the tests' sake */
	Gtk::ComboBoxText& intersected_combo () { return _intersected_combo; }
	Gtk::CheckButton& all_playlists_button () { return _all_playlists; }
	Gtk::CheckButton& move_glued_button () { return _move_glued; }
	Gtk::CheckButton& move_markers_button () { return _move_markers; }
	Gtk::CheckButton& move_glued_markers_button () { return _move_glued_markers; }
	Gtk::CheckButton& move_locked_markers_button () { return _move_locked_markers; }
	Gtk::CheckButton& move_tempos_button () { return _move_tempos; }
	AudioClock& duration_clock () { return *_duration_clock; }
	AudioClock& position_clock () { return *_position_clock; }
	Gtk::Button& doit_button () { return *_doit_button; }

private:
	PublicEditor& _editor;
	Gtk::ComboBoxText _intersected_combo;
	Gtk::CheckButton _all_playlists;
	Gtk::CheckButton _move_glued;
	Gtk::CheckButton _move_markers;
	Gtk::CheckButton _move_glued_markers;
	Gtk::CheckButton _move_locked_markers;
	Gtk::CheckButton _move_tempos;
	Gtk::Label _tempo_label;
	AudioClock* _duration_clock;
	AudioClock* _position_clock;
	Gtk::Button* _doit_button;

	void move_markers_toggled ();
	void doit ();
};
