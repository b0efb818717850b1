/* MidiTimeAxisView: the editor lane of a MIDI track or bus. The route lane
 * does almost everything; this lane makes the MIDI region container,
 * whose visible note range it keeps in the GUI state ("note-range-min",
 * "note-range-max"), draws the notes of its regions as notes or hits
 * (the note mode, kept by the track and as "note-mode") in the colours of
 * its colour mode ("color-mode"), gives the ghosts of its regions to its
 * automation lanes as the regions appear, and reports the notes selected
 * in its regions. Its header chooses the instrument's model and custom
 * device mode among the known patch-name documents ("midnam-model-name",
 * "midnam-custom-device-mode"), shown from 160 pixels of height. Its
 * automation menu adds, for the channels the track plays, the bender,
 * channel pressure and controller lanes, named after the model's
 * controllers when it names any. A track's lane has a piano keyboard
 * and a note-range bar in a column at the header's right end, shown
 * from 130 pixels of height; its context menu sets the note range, the
 * note mode and the colour mode of every selected MIDI lane.
 *
 * Made and owned by the editor, which calls set_route right after
 * construction. GUI thread only. */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "controls/sorrel_dropdown.h"
#include "kiln/id.h"
#include "sorrel/automation_type.h"
#include "sorrel/channel_mode.h"
#include "sorrel/midi_source.h"
#include "sorrel/note_mode.h"

#include "lanes/route_time_axis.h"
#include "midi/midi_streamview.h"

class MidiChannelSelectorWindow;
class MidiRegionView;
class MidiScroomer;
class PianoRollHeader;
struct PasteContext;
class StepEditor;

namespace MIDI {
namespace Name {
class MasterDeviceNames;
struct CustomDeviceMode;
} // namespace Name
} // namespace MIDI
namespace SORREL {
class MidnamProvider;
}
class Selection;

class MidiTimeAxisView : public RouteTimeAxisView
{
public:
	typedef std::list<std::pair<Kiln::ID, std::set<SORREL::MidiModel::NotePtr>>> NoteSelectionList;

	MidiTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~MidiTimeAxisView () override;

	void set_route (boost::shared_ptr<SORREL::Route>) override;
	void first_idle () override;
	void route_active_changed () override;
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf) override;
	void update_control_names ();

	/* the lane's container, as the MIDI one it always is */
	MidiStreamView* midi_view () const;

	/* ---- display modes; with apply_to_selection, on every selected MIDI lane instead ---- */
	SORREL::NoteMode note_mode () const { return _note_mode; }
	void set_note_mode (SORREL::NoteMode, bool apply_to_selection = false);
	SORREL::ColorMode color_mode () const { return _color_mode; }
	void set_color_mode (SORREL::ColorMode, bool force, bool redisplay, bool apply_to_selection = false);
	void set_note_range (MidiStreamView::VisibleNoteRange, bool apply_to_selection);
	/* new menus, for the caller to attach */
	Gtk::Menu* build_note_mode_menu ();
	Gtk::Menu* build_color_mode_menu ();
	void append_extra_display_menu_items () override;

	/* ---- the keyboard and the note-range bar beside a track's lane ---- */
	PianoRollHeader* piano_roll_header () const { return _piano_roll_header; }
	MidiScroomer* note_range_scroomer () const { return _note_range_scroomer; }
	/* the key of that note lit on the keyboard (255: none) */
	void set_note_highlight (uint8_t note);
	void contents_height_changed ();
	/* the channel new notes go to: the highest the track plays, 0 when it plays all or none */
	uint8_t get_channel_for_add () const;
	/* the track's MIDI channel control window: made and shown on first
	 * use, then shown or hidden in turn; nothing on a bus */
	void toggle_channel_selector ();
	/* the controller lanes of the channels played shown, the others hidden */
	void set_channel_mode (SORREL::ChannelMode, uint16_t mask);
	MidiChannelSelectorWindow* channel_selector () const { return _channel_selector.get (); }

	/* a new empty region of its own new source on the track's playlist,
	 * from start for length; with commit as an undo step of its own,
	 * without it recorded by the caller; null without a session, a playlist or a source */
	boost::shared_ptr<SORREL::Region> add_region (SORREL::samplepos_t start, SORREL::samplecnt_t length,
						      bool commit);

	/* the cut buffer's next note buffer into the topmost region under pos;
	 * false when no region is there */
	bool paste_notes (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext&, int32_t sub_num);

	/* notes by pitch across the lane's selected regions, or all its
	 * regions when none is selected; one selection undo step each */
	void set_note_selection (uint8_t note);
	void add_note_selection (uint8_t note);
	void extend_note_selection (uint8_t note);
	void toggle_note_selection (uint8_t note);

	/* for each region with selected notes, its id and those notes */
	void get_per_region_note_selection (NoteSelectionList&) const;

	/* ---- instrument names ---- */
	/* the current model's names, or null */
	std::shared_ptr<MIDI::Name::MasterDeviceNames> get_device_names ();
	bool controller_value_name (uint8_t controller, uint16_t value, std::string& name) override;
	MIDI::Name::CustomDeviceMode const* get_device_mode ();
	void model_changed (std::string const& model);
	void custom_device_mode_changed (std::string const& mode);
	void setup_midnam_patches ();
	void maybe_trigger_model_change ();
	void update_patch_selector ();
	void use_midnam_info ();
	/* an instrument plug-in that comes or goes may bring its own names */
	void processors_changed () override;
	SorrelWidgets::SorrelDropdown& midnam_model_selector () { return _midnam_model_selector; }
	SorrelWidgets::SorrelDropdown& midnam_custom_device_mode_selector ()
	{
		return _midnam_custom_device_mode_selector;
	}
	Gtk::VBox& midi_controls_box () { return _midi_controls_box; }

	/* ---- controller menus and MIDI automation lanes ---- */
	/* the route lane's menu and then the bender, pressure, controller and
	 * polyphonic pressure entries of the channels the track plays */
	void build_automation_action_menu (bool for_selection) override;
	Gtk::CheckMenuItem* automation_child_menu_item (Tessera::Parameter const&) override;
	/* the MIDI parameters' lanes show the controller data of the regions */
	void create_automation_child (Tessera::Parameter const&, bool show) override;
	void show_all_automation (bool apply_to_selection = false) override;
	void show_existing_automation (bool apply_to_selection = false) override;
	/* every played channel's item of param's type and id ticked or not */
	void change_all_channel_tracks_visibility (bool shown, Tessera::Parameter const& param);
	/* built on the first need, kept until the model changes */
	Gtk::Menu* controller_menu () const { return _controller_menu; }
	Gtk::Menu* poly_pressure_menu () const { return _poly_pressure_menu; }

	/* step entry: the lane's step editor, made on first use */
	void start_step_editing () override;
	void stop_step_editing () override;
	void ensure_step_editor ();
	void check_step_edit ();
	StepEditor* step_editor () const { return _step_editor.get (); }

private:
	/* the names the route's instrument plug-in supplies itself, or null */
	SORREL::MidnamProvider* instrument_names () const;

	void build_controller_menu ();
	void drop_controller_menu ();
	void add_single_channel_controller_item (Gtk::Menu_Helpers::MenuList&, int controller, std::string const& name);
	void add_multi_channel_controller_item (Gtk::Menu_Helpers::MenuList&, int controller, std::string const& name);
	void add_channel_command_menu_item (Gtk::Menu_Helpers::MenuList&, std::string const& label,
					    SORREL::AutomationType, uint8_t command);
	/* a check item of param that shows or hides its lane */
	Gtk::CheckMenuItem* add_toggle_item (Gtk::Menu_Helpers::MenuList&, std::string const& label,
					     Tessera::Parameter const& param, bool markup);
	/* the lanes of the parameters the track's regions hold data for */
	void show_region_automation ();
	/* read afresh each time: it is the track's */
	uint16_t playback_channel_mask () const;

	void note_range_changed ();
	/* the keyboard and the bar in a column at the header's right end */
	void pack_piano_roll ();
	void note_selection_op (char const* name, bool clear, std::function<void (MidiRegionView&, uint16_t)> const&);
	/* the notes drawn anew, so that each becomes a note or a hit */
	void redraw_notes ();

	void for_selected_midi_lanes (std::function<void (MidiTimeAxisView&)> const&);

	PianoRollHeader* _piano_roll_header = nullptr;
	MidiScroomer* _note_range_scroomer = nullptr;
	/* this lane packed a note column; how many lanes have one */
	bool _note_column = false;
	static int& note_columns ();
	std::unique_ptr<MidiChannelSelectorWindow> _channel_selector;
	Gtk::RadioMenuItem* _percussive_mode_item = nullptr;
	SORREL::NoteMode _note_mode;
	SORREL::ColorMode _color_mode;
	sigc::connection _note_range_changed_connection;
	std::unique_ptr<StepEditor> _step_editor;
	SorrelWidgets::SorrelDropdown _midnam_model_selector;
	SorrelWidgets::SorrelDropdown _midnam_custom_device_mode_selector;
	Gtk::VBox _midi_controls_box;
	Kiln::ScopedConnection _midnam_connection;
	Gtk::Menu* _controller_menu = nullptr;
	/* the instrument model the lane's controllers are named after */
	std::string _controller_model;
	Gtk::Menu* _poly_pressure_menu = nullptr;
	std::map<Tessera::Parameter, Gtk::CheckMenuItem*> _controller_items;
	std::map<Tessera::Parameter, Gtk::CheckMenuItem*> _channel_command_items;
};
