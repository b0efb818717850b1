/* MidiListEditor: a tool window listing the notes of one MIDI region, one
 * row each in the model's order (by start), with start, channel, number,
 * name, velocity and length. Typing into a cell, choosing a named length
 * or turning the wheel over a cell changes the selected rows' notes by the
 * same difference; keys insert a copy of a note, delete the selected
 * notes, move the cell being edited, undo and redo. Each change is one
 * note diff command applied to the model, one undo step; the rows are
 * never edited themselves but rebuilt on every change of the model.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>

#include "kiln/scoped_connections.h"
#include "sorrel/midi_source.h"

#include "config/sorrel_window.h"

namespace SORREL {
class MidiRegion;
class MidiTrack;
class Session;
} // namespace SORREL

class MidiListEditor : public SorrelWindow
{
public:
	typedef SORREL::MidiModel::NotePtr NotePtr;

	MidiListEditor (SORREL::Session*, boost::shared_ptr<SORREL::MidiRegion>, boost::shared_ptr<SORREL::MidiTrack>);
	~MidiListEditor () override;

	/* length in ticks to its name, for all list editors */
	static std::map<int, std::string> const& note_lengths () { return note_length_map; }

	Gtk::TreeView& view () { return list_view; }
	Glib::RefPtr<Gtk::ListStore> const& rows () const { return list_model; }
	/* the note a row shows */
	NotePtr note_at (Gtk::TreeModel::Path const&) const;

	void redisplay_model ();
	void edited (std::string const& path, std::string const& text);
	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	bool scroll_event (GdkEventScroll*);
	void delete_selected_note ();

private:
	struct MidiListModelColumns : public Gtk::TreeModelColumnRecord {
		MidiListModelColumns ()
		{
			add (channel);
			add (note);
			add (note_name);
			add (velocity);
			add (start);
			add (length);
			add (_note);
		}
		Gtk::TreeModelColumn<unsigned char> channel;
		Gtk::TreeModelColumn<unsigned char> note;
		Gtk::TreeModelColumn<std::string> note_name;
		Gtk::TreeModelColumn<unsigned char> velocity;
		Gtk::TreeModelColumn<std::string> start;
		Gtk::TreeModelColumn<std::string> length;
		Gtk::TreeModelColumn<NotePtr> _note;
	};

	struct NoteLengthColumns : public Gtk::TreeModelColumnRecord {
		NoteLengthColumns ()
		{
			add (ticks);
			add (name);
		}
		Gtk::TreeModelColumn<int> ticks;
		Gtk::TreeModelColumn<std::string> name;
	};

	MidiListModelColumns list_columns;
	Glib::RefPtr<Gtk::ListStore> list_model;
	NoteLengthColumns length_columns;
	Glib::RefPtr<Gtk::ListStore> length_model;
	Gtk::TreeView list_view;
	Gtk::ScrolledWindow scroller;
	Gtk::TreePath edit_path;
	int edit_column;
	Gtk::CellRendererText* editing_renderer;
	Gtk::CellEditable* editing_editable;
	Gtk::Table button_table;
	Gtk::VBox content_box;
	Gtk::ToggleButton sound_notes_button;
	boost::shared_ptr<SORREL::MidiRegion> listed_region;
	boost::shared_ptr<SORREL::MidiTrack> region_track;
	Kiln::ScopedConnection model_connection;

	static std::map<int, std::string> note_length_map;
	static void fill_note_length_map ();

	SORREL::MidiModel& model () const;
	void editing_started (Gtk::CellEditable*, Glib::ustring const& path, int column);
	void editing_canceled ();
	/* plays the selected notes on the region's track when asked to */
	void selection_changed ();
	void clear_editing_state ();
	/* the edit moved to another cell and started there */
	void move_edit (Gtk::TreePath path, int column);
};
