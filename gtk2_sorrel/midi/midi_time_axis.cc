#include "midi/midi_time_axis.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>

#include "guikit/gtk_ui.h"
#include "kiln/enumwriter.h"
#include "kiln/file_utils.h"
#include "kiln/string_convert.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"

#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/automation_time_axis.h"
#include "lanes/playlist_undo.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "midi/midi_channel_selector_window.h"
#include "midi/midi_region_view.h"
#include "midi/midi_scroomer.h"
#include "midi/midi_streamview.h"
#include "midi/note_base.h"
#include "midi/patch_change_widget.h"
#include "midi/piano_roll_header.h"
#include "midi/step_editor.h"

MidiTimeAxisView::MidiTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, RouteTimeAxisView (ed, s, canvas)
	, _note_mode (SORREL::Sustained)
	, _color_mode (SORREL::MeterColors)
{
}

MidiTimeAxisView::~MidiTimeAxisView ()
{
	/* the last note column gone, the other lanes' headers narrow again */
	if (_note_column && --note_columns () == 0) {
		TimeAxisView::set_midi_column_width (0);
	}
	_channel_selector.reset ();
	delete _piano_roll_header;
	_piano_roll_header = nullptr;
	delete _note_range_scroomer;
	_note_range_scroomer = nullptr;
	_note_range_changed_connection.disconnect ();
	drop_controller_menu ();
	delete _poly_pressure_menu;
}

MidiStreamView*
MidiTimeAxisView::midi_view () const
{
	return dynamic_cast<MidiStreamView*> (_view);
}

namespace {

/* the registry's value of a stored name; false for text it does not know */
template <typename E>
bool
read_enum (std::string const& text, E& out)
{
	try {
		out = Kiln::EnumWriter::instance ().read<E> (text);
		return true;
	} catch (Kiln::unknown_enumeration const&) {
		return false;
	}
}

} // namespace

void
MidiTimeAxisView::set_route (boost::shared_ptr<SORREL::Route> r)
{
	_route = r;
	/* before the route lane's set-up, which sizes and lays out the container */
	delete _view;
	MidiStreamView* sv = new MidiStreamView (*this);
	_view = sv;
	if (is_track ()) {
		_piano_roll_header = new PianoRollHeader (*sv);
		_note_range_scroomer = new MidiScroomer (sv->note_range_adjustment ());
		_note_range_scroomer->DoubleClicked.connect (
			[this] () { set_note_range (MidiStreamView::ContentsNoteRange, false); });
	}

	RouteTimeAxisView::set_route (r);

	_view->apply_color (SORREL_UI_UTILS::gdk_color_to_rgba (color ()), StreamView::RegionViews);

	_note_range_changed_connection.disconnect ();
	std::string const lo = gui_property ("note-range-min");
	if (!lo.empty ()) {
		std::string const hi = gui_property ("note-range-max");
		sv->apply_note_range ((uint8_t) atoi (lo.c_str ()), (uint8_t) atoi (hi.c_str ()), true);
	}

	sv->ContentsHeightUpdated.connect (sigc::mem_fun (*this, &MidiTimeAxisView::contents_height_changed));

	if (boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ()) {
		_note_mode = mt->note_mode ();
	}

	/* the pan lanes follow the panner a new output layout brings */
	watch_panner_shell ();
	update_control_names ();

	if (is_track ()) {
		_note_range_changed_connection =
			sv->NoteRangeChanged.connect (sigc::mem_fun (*this, &MidiTimeAxisView::note_range_changed));
		/* the automation lanes and the lanes underlaid with this one show
		 * a ghost of every region as it comes */
		sv->ViewAdded.connect ([this] (RegionView* rv) {
			region_view_added (rv);
			/* a hidden lane keeps its ghosts for when it shows */
			for (auto const& child : children) {
				if (!child->marked_for_display ()) {
					child->add_ghost (rv);
				}
			}
		});
		if (editor.have_idled ()) {
			first_idle ();
		}
		pack_piano_roll ();
	}

	SORREL::ColorMode cm = _color_mode;
	std::string const stored_colors = gui_property ("color-mode");
	if (!stored_colors.empty () && read_enum (stored_colors, cm) && cm >= SORREL::MeterColors &&
	    cm <= SORREL::TrackColor) {
		_color_mode = cm;
	}
	set_color_mode (_color_mode, true, false);

	_midnam_model_selector.set_tooltip_text (_ ("External MIDI Device"));
	_midnam_custom_device_mode_selector.set_tooltip_text (_ ("External Device Mode"));
	_midi_controls_box.set_homogeneous (false);
	_midi_controls_box.set_border_width (2);
	_midi_controls_box.pack_start (_midnam_model_selector, false, false, 2);
	_midi_controls_box.pack_start (_midnam_custom_device_mode_selector, false, false, 2);
	_midnam_model_selector.show ();
	_midnam_custom_device_mode_selector.show ();
	update_patch_selector ();
	MIDI::Name::MidiPatchManager::instance ().PatchesChanged.connect (
		_midnam_connection, invalidator (*this), [this] () { use_midnam_info (); }, Guikit::UI::instance ());
	use_midnam_info ();
	maybe_trigger_model_change ();
	custom_device_mode_changed (gui_property ("midnam-custom-device-mode"));
	controls_vbox.pack_start (_midi_controls_box, false, false, 0);
	_midi_controls_box.set_visible (current_height () >= 160);

	SORREL::NoteMode nm = _note_mode;
	std::string const stored_mode = gui_property ("note-mode");
	if (!stored_mode.empty () && read_enum (stored_mode, nm) &&
	    (nm == SORREL::Sustained || nm == SORREL::Percussive)) {
		_note_mode = nm;
		if (_percussive_mode_item) {
			_percussive_mode_item->set_active (nm == SORREL::Percussive);
		}
	}

	/* the controller lanes saved with the session: the route lane's own
	 * set-up knows only its own parameters */
	for (std::string const& id : gui_object_state ().all_ids ()) {
		Kiln::ID route_id (uint64_t (0));
		bool has_parameter = false;
		Tessera::Parameter param;
		if (!AutomationTimeAxisView::parse_state_id (id, route_id, has_parameter, param) || !has_parameter ||
		    route_id != r->id ()) {
			continue;
		}
		bool visible = false;
		Kiln::string_to_bool (gui_object_state ().get_string (id, "visible"), visible);
		create_automation_child (param, visible);
	}
}

void
MidiTimeAxisView::contents_height_changed ()
{
	/* the bar's rows follow the lane's */
	if (_note_range_scroomer) {
		_note_range_scroomer->queue_resize ();
	}
}

void
MidiTimeAxisView::first_idle ()
{
	if (is_track ()) {
		_view->attach ();
	}
}

void
MidiTimeAxisView::update_control_names ()
{
	set_control_names (is_track () ? "MidiTrackControlsBase" : "BusControlsBase");
}

void
MidiTimeAxisView::route_active_changed ()
{
	RouteTimeAxisView::route_active_changed ();
	update_control_names ();
	show_active_state ();
}

void
MidiTimeAxisView::note_range_changed ()
{
	MidiStreamView* sv = midi_view ();
	std::string text;
	if (Kiln::int32_to_string (sv->lowest_note (), text)) {
		set_gui_property ("note-range-min", text);
	}
	if (Kiln::int32_to_string (sv->highest_note (), text)) {
		set_gui_property ("note-range-max", text);
	}
}

void
MidiTimeAxisView::set_note_mode (SORREL::NoteMode mode, bool apply_to_selection)
{
	if (apply_to_selection) {
		for_selected_midi_lanes ([mode] (MidiTimeAxisView& l) { l.set_note_mode (mode, false); });
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
	if (mode == _note_mode && (!mt || mt->note_mode () == mode)) {
		return;
	}
	_note_mode = mode;
	if (mt) {
		mt->set_note_mode (mode);
	}
	set_gui_property ("note-mode", Kiln::EnumWriter::instance ().write (mode));
	redraw_notes ();
}

void
MidiTimeAxisView::set_color_mode (SORREL::ColorMode mode, bool force, bool redisplay, bool apply_to_selection)
{
	if (apply_to_selection) {
		for_selected_midi_lanes (
			[=] (MidiTimeAxisView& l) { l.set_color_mode (mode, force, redisplay, false); });
		return;
	}
	if (mode == _color_mode && !force) {
		return;
	}
	if (_channel_selector) {
		if (mode == SORREL::ChannelColors) {
			_channel_selector->set_channel_colors (NoteBase::midi_channel_colors);
		} else {
			_channel_selector->set_default_channel_color ();
		}
	}
	_color_mode = mode;
	set_gui_property ("color-mode", Kiln::EnumWriter::instance ().write (mode));
	if (redisplay) {
		redraw_notes ();
	}
}

void
MidiTimeAxisView::redraw_notes ()
{
	/* a redisplay keeps the items it finds: a note would stay a hit */
	for (RegionView* rv : _view->region_view_list ()) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->clear_events ();
			mrv->redisplay_model ();
		}
	}
}

void
MidiTimeAxisView::get_per_region_note_selection (NoteSelectionList& out) const
{
	for (RegionView* rv : _view->region_view_list ()) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (!mrv) {
			continue;
		}
		SORREL::MidiModel::Notes selected;
		mrv->selection_as_notelist (selected, false);
		std::set<SORREL::MidiModel::NotePtr> notes (selected.begin (), selected.end ());
		if (!notes.empty ()) {
			out.push_back (std::make_pair (rv->region ()->id (), notes));
		}
	}
}

boost::shared_ptr<SORREL::Region>
MidiTimeAxisView::add_region (SORREL::samplepos_t start, SORREL::samplecnt_t length, bool commit)
{
	boost::shared_ptr<SORREL::Region> none;
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	if (!_session || !pl || length < 1) {
		return none;
	}
	SORREL::MusicSample pos (start, 0);
	editor.snap_to (pos, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
	/* a name none of the track's takes can come to */
	boost::shared_ptr<SORREL::MidiSource> src = _session->media ().create_midi_source_by_stealing_name (track ());
	if (!src) {
		return none;
	}
	SORREL::Region::SourceList const sl (1, src);
	std::string const name = Kiln::basename_nosuffix (src->name ());
	boost::shared_ptr<SORREL::Region> r = SORREL::MidiRegion::create (*_session, sl, name, 0, length);
	if (!r) {
		return none;
	}
	/* the new source is listed among the session's sources, as an
	 * imported or recorded one is */
	_session->media ().add_whole_file_region (SORREL::MidiRegion::create (*_session, sl, name, 0, length));
	if (!commit) {
		/* the caller records the change */
		pl->add_region (r, pos.sample);
		return r;
	}
	/* the playlist's own change record leaves out its regions: its state
	 * before and after, instead */
	PlaylistUndoRecorder undo;
	undo.record (pl);
	editor.begin_reversible_command (SORREL::Operations::create_region);
	pl->add_region (r, pos.sample);
	undo.add_commands (*_session);
	editor.commit_reversible_command ();
	return r;
}

bool
MidiTimeAxisView::paste_notes (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext& ctx, int32_t sub_num)
{
	MidiStreamView* sv = midi_view ();
	return sv && sv->paste (pos, cut_buffer, ctx, sub_num);
}

void
MidiTimeAxisView::ensure_step_editor ()
{
	boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
	if (mt && !_step_editor) {
		_step_editor.reset (new StepEditor (editor, mt, *this));
	}
}

void
MidiTimeAxisView::start_step_editing ()
{
	ensure_step_editor ();
	if (_step_editor) {
		_step_editor->start_step_editing ();
	}
}

void
MidiTimeAxisView::stop_step_editing ()
{
	if (_step_editor) {
		_step_editor->stop_step_editing ();
	}
}

void
MidiTimeAxisView::check_step_edit ()
{
	/* a track whose step entry began before its lane was made reads its
	 * steps too */
	ensure_step_editor ();
	if (_step_editor) {
		_step_editor->check_step_edit ();
	}
}

void
MidiTimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	RouteTimeAxisView::set_height (h, m);
	_midi_controls_box.set_visible (current_height () >= 160);
	/* a keyboard of a few rows is of no use */
	for (Gtk::Widget* w : { (Gtk::Widget*) _piano_roll_header, (Gtk::Widget*) _note_range_scroomer }) {
		if (w) {
			w->set_visible (current_height () >= 130);
		}
	}
}

/* ---- instrument names ---- */

std::shared_ptr<MIDI::Name::MasterDeviceNames>
MidiTimeAxisView::get_device_names ()
{
	std::string model = gui_property ("midnam-model-name");
	if (model.empty ()) {
		if (SORREL::MidnamProvider* own = instrument_names ()) {
			model = own->midnam_model ();
		}
	}
	return MIDI::Name::MidiPatchManager::instance ().device_names (model);
}

bool
MidiTimeAxisView::controller_value_name (uint8_t controller, uint16_t value, std::string& name)
{
	std::shared_ptr<MIDI::Name::MasterDeviceNames> names = get_device_names ();
	if (!names) {
		return false;
	}
	MIDI::Name::ValueNameList const* values = names->value_name_list_by_control (
		gui_property ("midnam-custom-device-mode"), get_channel_for_add (), controller);
	std::string const* n = values ? MIDI::Name::max_value_below (*values, value) : nullptr;
	if (!n) {
		return false;
	}
	name = *n;
	return true;
}

SORREL::MidnamProvider*
MidiTimeAxisView::instrument_names () const
{
	boost::shared_ptr<SORREL::PluginInsert> pi =
		_route ? _route->the_instrument () : boost::shared_ptr<SORREL::PluginInsert> ();
	SORREL::MidnamProvider* own = pi ? pi->midnam_provider () : nullptr;
	if (!own) {
		return nullptr;
	}
	/* its document reaches the library when first asked for; one the
	 * library refused names nothing */
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	if (!pm.document_by_model (own->midnam_model ())) {
		own->read_midnam ();
	}
	return pm.is_custom_model (own->midnam_model ()) ? own : nullptr;
}

MIDI::Name::CustomDeviceMode const*
MidiTimeAxisView::get_device_mode ()
{
	std::shared_ptr<MIDI::Name::MasterDeviceNames> names = get_device_names ();
	return names ? names->custom_device_mode_by_name (gui_property ("midnam-custom-device-mode")) : nullptr;
}

void
MidiTimeAxisView::setup_midnam_patches ()
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	/* asked first: reading the plug-in's document may refill the list at once */
	SORREL::MidnamProvider* own = instrument_names ();
	_midnam_model_selector.clear_items ();
	if (own) {
		std::string const model = own->midnam_model ();
		_midnam_model_selector.add_menu_elem (_ ("Plugin Provided"),
						      [this, model] () { model_changed (model); });
	}
	for (auto const& maker : pm.devices_by_manufacturer ()) {
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		for (std::string const& model : maker.second) {
			if (pm.is_custom_model (model)) {
				continue;
			}
			Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (model));
			item->signal_activate ().connect ([this, model] () { model_changed (model); });
			sub->append (*item);
			item->show ();
		}
		if (sub->get_children ().empty ()) {
			delete sub;
			continue;
		}
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (maker.first));
		item->set_submenu (*sub);
		_midnam_model_selector.menu ().append (*item);
		item->show ();
	}
	/* a stored model (a session just loaded) is shown and handed to the
	 * route again: the engine keeps no instrument model of its own. The
	 * plug-in's own model is left as it is: passing it through Generic
	 * here would lose its mode whenever the documents change. */
	if (!get_device_names ()) {
		model_changed ("Generic");
	} else if (!gui_property ("midnam-model-name").empty ()) {
		model_changed (gui_property ("midnam-model-name"));
	}
}

void
MidiTimeAxisView::model_changed (std::string const& requested)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::vector<std::string> modes = pm.custom_device_mode_names_by_model (requested);
	std::string model = requested;
	bool const used = !modes.empty ();
	if (!used) {
		model = "Generic";
		modes = pm.custom_device_mode_names_by_model (model);
	}
	std::string const current = gui_property ("midnam-custom-device-mode");
	if (pm.is_custom_model (model)) {
		_midnam_model_selector.set_text (_ ("Plugin Provided"));
		remove_gui_property ("midnam-model-name");
	} else {
		_midnam_model_selector.set_text (model);
		if (used) {
			set_gui_property ("midnam-model-name", model);
		}
	}
	_midnam_custom_device_mode_selector.clear_items ();
	for (std::string const& mode : modes) {
		_midnam_custom_device_mode_selector.add_menu_elem (
			mode, [this, mode] () { custom_device_mode_changed (mode); });
	}
	if (!current.empty () && std::find (modes.begin (), modes.end (), current) != modes.end ()) {
		custom_device_mode_changed (current);
	} else if (!modes.empty ()) {
		custom_device_mode_changed (modes.front ());
	}
	_midnam_custom_device_mode_selector.set_visible (modes.size () >= 2);
	/* the controllers are named after the new model. Only a change of
	 * model rebuilds them: a lane is told its model again whenever its
	 * processors change, and a lane's first model is what its menu will
	 * be built for when first shown; building thousands of items for
	 * each of a hundred new lanes, each time, is what a large import
	 * would wait on. */
	bool const changed = model != _controller_model;
	bool const had = _controller_menu || !_controller_model.empty ();
	_controller_model = model;
	if (changed && had) {
		drop_controller_menu ();
		build_automation_action_menu (false);
	}
	if (PatchChangeGridDialog* d = dynamic_cast<PatchChangeGridDialog*> (patch_change_dialog ())) {
		d->refresh ();
	}
}

void
MidiTimeAxisView::custom_device_mode_changed (std::string const& mode)
{
	std::string const model = gui_property ("midnam-model-name");
	set_gui_property ("midnam-custom-device-mode", mode);
	_midnam_custom_device_mode_selector.set_text (mode);
	if (_route) {
		_route->instrument_info ().set_external_instrument (model, mode);
	}
}

void
MidiTimeAxisView::maybe_trigger_model_change ()
{
	SORREL::MidnamProvider* own = instrument_names ();
	if (!own) {
		setup_midnam_patches ();
		return;
	}
	std::string const plugin_model = own->midnam_model ();
	std::string const stored = gui_property ("midnam-model-name");
	if (!stored.empty ()) {
		/* the user's choice of a document model wins */
		model_changed (stored);
		return;
	}
	model_changed (plugin_model);
	std::vector<Gtk::Widget*> const items = _midnam_model_selector.menu ().get_children ();
	Gtk::MenuItem* first = items.empty () ? nullptr : dynamic_cast<Gtk::MenuItem*> (items.front ());
	if (!first || first->get_label () != _ ("Plugin Provided")) {
		setup_midnam_patches ();
	}
}

void
MidiTimeAxisView::update_patch_selector ()
{
	if (_route) {
		maybe_trigger_model_change ();
	}
	if (!MIDI::Name::MidiPatchManager::instance ().knows_models ()) {
		_midnam_model_selector.hide ();
		_midnam_custom_device_mode_selector.hide ();
		return;
	}
	_midnam_model_selector.show ();
	if (_midnam_custom_device_mode_selector.menu ().get_children ().size () >= 2) {
		_midnam_custom_device_mode_selector.show ();
	}
}

void
MidiTimeAxisView::processors_changed ()
{
	RouteTimeAxisView::processors_changed ();
	update_patch_selector ();
}

void
MidiTimeAxisView::use_midnam_info ()
{
	/* new documents may name the controllers of the same model anew */
	if (_controller_menu) {
		_controller_model.clear ();
	}
	setup_midnam_patches ();
	update_patch_selector ();
}

/* ---- note selection by pitch ---- */

void
MidiTimeAxisView::note_selection_op (char const* name, bool clear,
				     std::function<void (MidiRegionView&, uint16_t)> const& step)
{
	/* the channels the track plays: its filter's, or all of them when it
	 * lets all through or moves them to one (the mask may be stale then) */
	boost::shared_ptr<SORREL::MidiTrack> t = midi_track ();
	const uint16_t mask =
		t && t->playback_channel_mode () == SORREL::FilterChannels ? t->playback_channel_mask () : 0xffff;
	editor.begin_reversible_selection_op (name);
	if (clear) {
		editor.get_selection ().clear_midi_notes (true);
	}
	if (StreamView* sv = view ()) {
		auto each = [&] (RegionView* rv) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
				step (*mrv, mask);
			}
		};
		if (sv->num_selected_regionviews () > 0) {
			sv->foreach_selected_regionview (each);
		} else {
			sv->foreach_regionview (each);
		}
	}
	editor.commit_reversible_selection_op ();
}

void
MidiTimeAxisView::set_note_selection (uint8_t note)
{
	note_selection_op ("Set Note Selection", true, [note] (MidiRegionView& v, uint16_t mask) {
		v.select_matching_notes (note, mask, true, false);
	});
}

void
MidiTimeAxisView::add_note_selection (uint8_t note)
{
	note_selection_op ("Add Note Selection", false, [note] (MidiRegionView& v, uint16_t mask) {
		v.select_matching_notes (note, mask, true, false);
	});
}

void
MidiTimeAxisView::extend_note_selection (uint8_t note)
{
	note_selection_op ("Extend Note Selection", false, [note] (MidiRegionView& v, uint16_t mask) {
		v.select_matching_notes (note, mask, true, true);
	});
}

void
MidiTimeAxisView::toggle_note_selection (uint8_t note)
{
	note_selection_op ("Toggle Note Selection", false,
			   [note] (MidiRegionView& v, uint16_t mask) { v.toggle_matching_notes (note, mask); });
}
