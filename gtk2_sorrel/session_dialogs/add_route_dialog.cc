/*
 * Builds the dialog that asks which tracks, busses or VCAs to add, and turns its widgets into
 * values a caller can read. The list on the left mixes built-in types, setup scripts and route
 * templates, and a row's path column tells them apart. Selecting a row decides which settings are
 * enabled and may fill in defaults; the getters at the end then read the widgets as they stand.
 * Nothing here creates the routes: the dialog only emits a response, Add or AddAndClose. Showing
 * it rebuilds the list and the group box, so both follow the current session and installed files.
 */
#include "session_dialogs/add_route_dialog.h"

#include <cmath>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/table.h>

#include <kiln/compose.h>
#include <kiln/error.h>

#include "sorrel/luascripting.h"
#include "sorrel/midi_track.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/template_utils.h"
#include "sorrel/vca.h"

#include "config/application_hooks.h"
#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "lanes/public_editor.h"
#include "lanes/route_group_dialog.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

// Without an editor or a selection, First gives 0 and the other places give max_order, the end.
// Otherwise the last selected view counts for AfterSelection and the first for BeforeSelection: if
// the last one has order 5, new routes go in at 6. A selected view that is no RouteTimeAxisView
// also falls back to the end.
SORREL::PresentationInfo::order_t
RouteDialogs::translate_order (RouteDialogs::InsertAt place)
{
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed || ed->get_selection ().tracks.empty ()) {
		return place == RouteDialogs::First ? 0 : SORREL::PresentationInfo::max_order;
	}
	TrackSelection const& ts = ed->get_selection ().tracks;
	switch (place) {
	case RouteDialogs::AfterSelection:
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (ts.back ())) {
			return rtv->route ()->presentation_info ().order () + 1;
		}
		return SORREL::PresentationInfo::max_order;
	case RouteDialogs::BeforeSelection:
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (ts.front ())) {
			return rtv->route ()->presentation_info ().order ();
		}
		return SORREL::PresentationInfo::max_order;
	case RouteDialogs::First:
		return 0;
	case RouteDialogs::Last:
	default:
		return SORREL::PresentationInfo::max_order;
	}
}

// Shared by all dialogs and filled by the first constructor, so the texts are translated at that
// point and not during static initialisation.
std::vector<std::pair<std::string, std::string>> AddRouteDialog::builtin_types;
// Cleared and rebuilt from channel_setups on each refill.
std::vector<std::string> AddRouteDialog::channel_combo_strings;

namespace {

/* lead texts, then "You may select:" and the options, then the closing text */
std::string
describe (std::vector<std::string> const& lead, std::vector<std::string> const& options, std::string const& closing)
{
	std::string d;
	for (auto const& l : lead) {
		d += (d.empty () ? "" : "\n\n") + l;
	}
	d += std::string ("\n\n") + _ ("You may select:");
	for (auto const& o : options) {
		d += "\n* " + o;
	}
	// VCA masters and foldback busses pass no closing text, in line with the position box, which
	// track_type_chosen disables for them.
	if (!closing.empty ()) {
		d += "\n\n" + closing;
	}
	return d;
}

// The names are keys as well as labels: type_wanted compares the selected row with the same
// translated strings. A name changed here alone would be read back as AudioTrack. The order of the
// calls is the order of the rows.
void
fill_builtin_types (std::vector<std::pair<std::string, std::string>>& types)
{
	const std::string track_pos = _ ("The track(s) will be added at the location specified by \"Position\"");
	const std::string bus_pos = _ ("The buss(es) will be added at the location specified by \"Position\"");
	types.push_back (std::make_pair (_ ("Audio Tracks"),
					 describe ({ _ ("Use these settings to create one or more audio tracks.") },
						   { _ ("The number of tracks to add"), _ ("A name for the track(s)"),
						     _ ("Mono, stereo, or multi-channel operation for the track(s)"),
						     _ ("A group which the track(s) will be assigned to") },
						   track_pos)));
	types.push_back (
		std::make_pair (_ ("MIDI Tracks"),
				describe ({ _ ("Use these settings to create one or more MIDI tracks.") },
					  { _ ("The number of tracks to add"), _ ("A name for the track(s)"),
					    _ ("An instrument plugin (or select \"None\" to drive an external device)"),
					    _ ("A group which the track(s) will be assigned to") },
					  track_pos)));
	types.push_back (std::make_pair (_ ("Audio Busses"),
					 describe ({ _ ("Use these settings to create one or more audio busses.") },
						   { _ ("The number of busses to add"), _ ("A name for the buss(es)"),
						     _ ("A group which the buss(es) will be assigned to") },
						   bus_pos)));
	types.push_back (std::make_pair (
		_ ("MIDI Busses"),
		describe (
			{ _ ("Use these settings to create one or more MIDI busses."),
			  _ ("MIDI busses can combine the output of multiple tracks. They are sometimes used\nto host "
			     "a single \"heavy\" instrument plugin which is fed from multiple MIDI tracks.") },
			{ _ ("The number of busses to add"), _ ("A name for the buss(es)"),
			  _ ("An instrument plugin (or select \"None\" to drive an external device)"),
			  _ ("A group which the buss(es) will be assigned to") },
			bus_pos)));
	types.push_back (std::make_pair (
		_ ("VCA Masters"),
		describe ({ _ ("Use these settings to create one or more VCA masters.") },
			  { _ ("The number of VCAs to add"),
			    _ ("A name for the VCA(s). \"%n\" will be replaced by an index number for each VCA") },
			  std::string ())));
	types.push_back (std::make_pair (
		_ ("Foldback Busses"),
		describe ({ _ ("Use these settings to create one or more foldback busses."),
			    _ ("Foldback busses are used as master outputs for monitor channels and are fed by\nhidden "
			       "monitor sends.") },
			  { _ ("The number of busses to add"), _ ("A name for the buss(es)") }, std::string ())));
}

// Right-aligns the label and hands it back, so that it can be wrapped inside the attach call.
Gtk::Label*
heading_box_label (Gtk::Label& l)
{
	l.set_alignment (1.0, 0.5);
	return &l;
}

} // namespace

// The adjustment starts at 1 and runs from 1 to 128 in steps of 1; its page size of 0 keeps 128
// itself reachable. Signals are connected before the final refill, because the row selected there
// has to run the handlers that set sensitivity and the default name.
AddRouteDialog::AddRouteDialog ()
	: SorrelDialog (_ ("Add Track/Bus/VCA"), false, false)
	, routes_adjustment (1, 1, 128, 1, 4, 0)
	, add_spin (routes_adjustment, 0, 0)
	, channel_label (_ ("Configuration:"))
	, configuration_label (_ ("Configuration:"))
	, add_label (_ ("Add:"))
	, name_label (_ ("Name:"))
	, group_label (_ ("Group:"))
	, insert_label (_ ("Position:"))
	, strict_io_label (_ ("Pin Mode:"))
	, mode_label (_ ("Record Mode:"))
	, instrument_label (_ ("Instrument:"))
	, name_edited_by_user (false)
{
	set_name ("AddRouteDialog");
	set_skip_taskbar_hint (true);
	/* resizable: its window proxy gives it back the size the user left it at */
	set_position (Gtk::WIN_POS_MOUSE);

	name_template_entry.set_name ("AddRouteDialogNameTemplateEntry");
	channel_combo.set_name ("ChannelCountSelector");
	mode_combo.set_name ("ChannelCountSelector");

	refill_track_modes ();

	// The list is static, so a second dialog must not append the types again.
	if (builtin_types.empty ()) {
		fill_builtin_types (builtin_types);
	}

	insert_at_combo.append_text (_ ("First"));
	insert_at_combo.append_text (_ ("Before Selection"));
	insert_at_combo.append_text (_ ("After Selection"));
	insert_at_combo.append_text (_ ("Last"));
	// Row 3 is "Last", which puts new routes at the end unless the user picks another place.
	insert_at_combo.set_active (3);

	strict_io_combo.append_text (_ ("Flexible-I/O"));
	strict_io_combo.append_text (_ ("Strict-I/O"));
	// Row 1 is "Strict-I/O", the row use_strict_io tests for.
	strict_io_combo.set_active (1);

	trk_template_model = Gtk::TreeStore::create (track_template_columns);
	trk_template_chooser.set_model (trk_template_model);
	trk_template_chooser.append_column (_ ("Template/Type"), track_template_columns.name);
	trk_template_chooser.append_column (_ ("Modified With"), track_template_columns.modified_with);
	trk_template_chooser.set_headers_visible (true);
	trk_template_chooser.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	trk_template_chooser.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::trk_template_row_selected));
	trk_template_chooser.set_sensitive (true);

	trk_template_desc.set_editable (false);
	trk_template_desc.set_can_focus (false);
	trk_template_desc.set_wrap_mode (Gtk::WRAP_WORD);
	trk_template_desc.set_size_request (400, 200);
	trk_template_desc.set_name ("TextOnBackground");
	trk_template_desc.set_border_width (6);

	get_vbox ()->set_spacing (4);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->set_spacing (18);
	vbox->set_border_width (5);

	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	sw->add (trk_template_chooser);

	Gtk::ScrolledWindow* dsw = Gtk::manage (new Gtk::ScrolledWindow);
	dsw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	dsw->add (trk_template_desc);
	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame);
	desc_frame->set_name ("TextHighlightFrame");
	desc_frame->add (*dsw);

	// The table starts with 2 rows and grows as widgets are attached further down.
	Gtk::Table* settings = Gtk::manage (new Gtk::Table (2, 6, false));
	settings->set_row_spacings (8);
	settings->set_col_spacings (4);
	// The wider gap after column 3 separates the name and instrument side from the channel and
	// group side.
	settings->set_col_spacing (3, 20);
	settings->set_border_width (12);
	const Gtk::AttachOptions fill = Gtk::FILL, shrink = Gtk::SHRINK;
	Gtk::HBox* heading = Gtk::manage (new Gtk::HBox);
	heading->set_spacing (6);
	heading->pack_start (configuration_label, false, false);
	heading->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	settings->attach (*heading, 0, 6, 0, 1, fill, shrink, 0, 0);
	settings->attach (*heading_box_label (add_label), 0, 1, 1, 2, fill, shrink, 0, 0);
	Gtk::Alignment* count_align = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 0));
	count_align->add (add_spin);
	settings->attach (*count_align, 1, 2, 1, 2, fill, shrink, 0, 0);
	settings->attach (*heading_box_label (name_label), 0, 1, 2, 3, fill, shrink, 0, 0);
	settings->attach (name_template_entry, 1, 3, 2, 3, fill, shrink, 0, 0);
	settings->attach (*heading_box_label (channel_label), 4, 5, 2, 3, fill, shrink, 0, 0);
	settings->attach (channel_combo, 5, 6, 2, 3, fill, shrink, 0, 0);
	settings->attach (*heading_box_label (instrument_label), 0, 1, 3, 4, fill, shrink, 0, 0);
	settings->attach (instrument_combo, 1, 3, 3, 4, fill, shrink, 0, 0);
	settings->attach (*heading_box_label (group_label), 4, 5, 3, 4, fill, shrink, 0, 0);
	settings->attach (route_group_combo, 5, 6, 3, 4, fill, shrink, 0, 0);

	Gtk::VBox* right = Gtk::manage (new Gtk::VBox);
	right->set_border_width (4);
	right->pack_start (*desc_frame, true, true);
	right->pack_start (*settings, true, true);
	Gtk::Frame* outer = Gtk::manage (new Gtk::Frame);
	outer->set_name ("TextHighlightFrame");
	outer->add (*right);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_spacing (8);
	hbox->pack_start (*sw, true, true);
	hbox->pack_start (*outer, true, true);
	vbox->pack_start (*hbox, true, true);

	Gtk::HBox* bottom = Gtk::manage (new Gtk::HBox);
	bottom->set_spacing (4);
	insert_label.set_alignment (1.0, 0.5);
	bottom->pack_start (insert_label, false, false);
	bottom->pack_start (insert_at_combo, false, false);
	Gtk::Button* add_button_keep = Gtk::manage (new Gtk::Button (_ ("Add selected items (and leave dialog open)")));
	add_button_keep->set_can_default (true);
	bottom->pack_end (*add_button_keep, false, false);
	vbox->pack_start (*bottom, true, true);
	get_vbox ()->pack_start (*vbox, false, false);

	// Emits the same response signal as the action button, with Add in place of AddAndClose, so
	// one handler can serve both.
	add_button_keep->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), Add));
	// The true connects the handlers after the default one, so get_text already includes the edit
	// when they run.
	name_template_entry.signal_insert_text ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::name_template_entry_insertion), true);
	name_template_entry.signal_delete_text ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::name_template_entry_deletion), true);
	channel_combo.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::channel_combo_changed));
	// GTK asks these functions about the rows of each combo; a row they accept is drawn as a line
	// and cannot be picked.
	channel_combo.set_row_separator_func (sigc::mem_fun (*this, &AddRouteDialog::channel_separator));
	route_group_combo.set_row_separator_func (sigc::mem_fun (*this, &AddRouteDialog::route_separator));
	route_group_combo.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::group_changed));
	add_spin.signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose));
	name_template_entry.signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose));
	// Both hides drop the path and column that the signal passes, leaving a call of response with
	// AddAndClose.
	trk_template_chooser.signal_row_activated ().connect (
		sigc::hide (sigc::hide (sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose))));

	show_all_children ();
	add_button (_ ("Add and Close"), AddAndClose);
	set_response_sensitive (AddAndClose, true);
	set_default_response (AddAndClose);

	// Comes last, as it needs the built-in types, the model and the connected handlers.
	refill_channel_setups ();
}

AddRouteDialog::~AddRouteDialog () {}

// The flag is cleared before the list is refilled. Refilling selects a row, and a built-in row
// then puts its default name in the entry, which it would not do if the flag were still set from
// the last use.
void
AddRouteDialog::on_show ()
{
	add_spin.grab_focus ();
	name_edited_by_user = false;
	refill_route_groups ();
	refill_channel_setups ();
	/* the base's step (the splash behind the dialog) is not this dialog's */
	Gtk::Dialog::on_show ();
}

// After a response the name no longer counts as typed, so the next built-in row selected may
// replace it. The text itself stays until then.
void
AddRouteDialog::on_response (int r)
{
	name_edited_by_user = false;
	/* hiding is the application object's, or the base's on a close */
	Gtk::Dialog::on_response (r);
}

// Compares the name as displayed, which for built-in types is the translated one. The first match
// wins when names repeat, and without a match the selection is left as it was.
bool
AddRouteDialog::select_row (std::string const& name)
{
	for (auto row : trk_template_model->children ()) {
		if (std::string (row[track_template_columns.name]) == name) {
			trk_template_chooser.get_selection ()->select (row);
			return true;
		}
	}
	return false;
}

// Rebuilds both the channel box and the template list. The active channel text is saved first,
// since clearing the box would lose it.
void
AddRouteDialog::refill_channel_setups ()
{
	const std::string active = channel_combo.get_active_text ();

	channel_combo_strings.clear ();
	channel_setups.clear ();
	channel_setups.push_back (ChannelSetup { _ ("Mono"), 1 });
	channel_setups.push_back (ChannelSetup { _ ("Stereo"), 2 });
	for (ChannelSetup const& c : channel_setups) {
		channel_combo_strings.push_back (c.name);
	}

	// Clearing removes the selected row too; trk_template_row_selected returns early when no row
	// is selected.
	trk_template_model->clear ();
	for (auto const& t : builtin_types) {
		Gtk::TreeModel::Row row = *(trk_template_model->append ());
		row[track_template_columns.name] = t.first;
		// An empty path marks a built-in type, the prefix "urn:sorrel:" marks a script, and other
		// paths are template files. trk_template_row_selected and the callers of get_template_path
		// depend on this.
		row[track_template_columns.path] = "";
		row[track_template_columns.description] = t.second;
		row[track_template_columns.modified_with] = "";
	}
	bool picked = false;
	for (SORREL::LuaScriptInfoPtr const& sp :
	     SORREL::LuaScripting::instance ().scripts (SORREL::LuaScriptInfo::EditorAction)) {
		// The subtype is a set of bits, so a script with further bits besides RouteSetup is still
		// listed.
		if (!(sp->subtype & SORREL::LuaScriptInfo::RouteSetup)) {
			continue;
		}
		// This one script goes to the top of the list and is selected; other scripts follow the
		// built-in types.
		const bool interactive = sp->name == "Create Audio Tracks Interactively";
		Gtk::TreeModel::Row row =
			interactive ? *(trk_template_model->prepend ()) : *(trk_template_model->append ());
		row[track_template_columns.name] = sp->name;
		row[track_template_columns.path] = "urn:sorrel:" + sp->path;
		row[track_template_columns.description] = sp->description;
		row[track_template_columns.modified_with] = _ ("{Factory Template}");
		if (interactive) {
			trk_template_chooser.get_selection ()->select (row);
			picked = true;
		}
	}
	// Without that script the first row is selected, which is then the first built-in type.
	if (!picked && !trk_template_model->children ().empty ()) {
		trk_template_chooser.get_selection ()->select (trk_template_model->children ().begin ());
	}
	std::vector<SORREL::TemplateInfo> templates;
	SORREL::find_route_templates (templates);
	for (SORREL::TemplateInfo const& t : templates) {
		Gtk::TreeModel::Row row = *(trk_template_model->append ());
		row[track_template_columns.name] = t.name;
		row[track_template_columns.path] = t.path;
		row[track_template_columns.description] = t.description;
		row[track_template_columns.modified_with] = t.modified_with;
	}

	channel_combo.clear_items ();
	for (std::string const& s : channel_combo_strings) {
		channel_combo.append_text (s);
	}
	// On the first fill nothing was active, so the first entry, Mono, is chosen.
	channel_combo.set_active_text (active.empty () ? channel_combo_strings.front () : active);
}

// Each flag switches a label together with its field. The arguments are bare bools, so their order
// matters: true followed by five falses, as for a foldback bus, leaves just the channel box
// enabled.
void
AddRouteDialog::set_sensitivity (bool channels, bool mode, bool instrument, bool group, bool pins, bool position)
{
	channel_label.set_sensitive (channels);
	channel_combo.set_sensitive (channels);
	mode_label.set_sensitive (mode);
	mode_combo.set_sensitive (mode);
	instrument_label.set_sensitive (instrument);
	instrument_combo.set_sensitive (instrument);
	group_label.set_sensitive (group);
	route_group_combo.set_sensitive (group);
	strict_io_label.set_sensitive (pins);
	strict_io_combo.set_sensitive (pins);
	insert_label.set_sensitive (position);
	insert_at_combo.set_sensitive (position);
}

// Runs on each change of the selection, including those made by a refill. The path decides between
// a script, a template and a built-in type.
void
AddRouteDialog::trk_template_row_selected ()
{
	if (trk_template_chooser.get_selection ()->count_selected_rows () != 1) {
		return;
	}
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	const std::string desc = (*sel)[track_template_columns.description];
	trk_template_desc.get_buffer ()->set_text (desc);
	const std::string path = (*sel)[track_template_columns.path];

	// The prefix is 11 characters long, so "urn:sorrel:/x/y.lua" passes on "/x/y.lua". A shorter
	// path, even an empty one, simply compares as different.
	if (path.compare (0, 11, "urn:sorrel:") == 0) {
		script_row_selected (path.substr (11));
		return;
	}
	// Enabled again here because a script row may have disabled them.
	configuration_label.set_sensitive (true);
	add_label.set_sensitive (true);
	add_spin.set_sensitive (true);
	name_label.set_sensitive (true);
	name_template_entry.set_sensitive (true);
	if (!path.empty ()) {
		/* a track template brings its own channels, instrument and pins */
		trk_template_desc.set_sensitive (true);
		channel_label.set_sensitive (false);
		channel_combo.set_sensitive (false);
		mode_label.set_sensitive (false);
		mode_combo.set_sensitive (false);
		instrument_label.set_sensitive (false);
		instrument_combo.set_sensitive (false);
		group_label.set_sensitive (false);
		route_group_combo.set_sensitive (false);
		strict_io_label.set_sensitive (false);
		strict_io_combo.set_sensitive (false);
		return;
	}
	trk_template_desc.set_sensitive (false);
	group_label.set_sensitive (true);
	strict_io_label.set_sensitive (true);
	track_type_chosen ();
}

// The script's parameters come back as a map. A key in it enables the matching label and field,
// and its value may prefill the field. An empty map, whether from a script without parameters, one
// that threw or no hooks object, disables every pair.
void
AddRouteDialog::script_row_selected (std::string const& script_path)
{
	std::map<std::string, std::string> params;
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		/* a script that fails here is shown as one without parameters */
		try {
			params = ui->route_setup_info (script_path);
		} catch (std::exception const& e) {
			Kiln::warning << string_compose (_ ("The setup script %1 failed: %2"), script_path, e.what ())
				      << endmsg;
		}
	}
	trk_template_desc.set_sensitive (true);
	// Holds references to the dialog's own widgets, so the table is valid only while the dialog
	// lives; it is rebuilt on each call.
	struct Pair {
		const char* key;
		Gtk::Widget& label;
		Gtk::Widget& field;
	};
	Pair const pairs[] = {
		{ "how_many", add_label, add_spin },
		{ "name", name_label, name_template_entry },
		{ "group", group_label, route_group_combo },
		{ "channels", channel_label, channel_combo },
		{ "track_mode", mode_label, mode_combo },
		{ "instrument", instrument_label, instrument_combo },
		{ "strict_io", strict_io_label, strict_io_combo },
	};
	bool any = false;
	for (Pair const& p : pairs) {
		// count gives 0 or 1 on a map, which serves as the flag.
		p.label.set_sensitive (params.count (p.key));
		any = any || params.count (p.key);
	}
	for (Pair const& p : pairs) {
		p.field.set_sensitive (params.count (p.key));
	}
	configuration_label.set_sensitive (any);

	// atoi reads the digits at the front and gives 0 if there are none: "8 tracks" is 8, "many" is
	// 0.
	auto leading_int = [] (std::string const& v) { return atoi (v.c_str ()); };
	auto i = params.find ("name");
	// Set even when the script names nothing, so the previous row's name does not linger.
	name_template_entry.set_text (i == params.end () ? std::string () : i->second);
	// Zero, negative and non-numeric values leave the count alone. Larger ones are clamped by the
	// adjustment, so "200" ends up as 128.
	if ((i = params.find ("how_many")) != params.end () && leading_int (i->second) > 0) {
		routes_adjustment.set_value (leading_int (i->second));
	}
	if ((i = params.find ("track_mode")) != params.end () && leading_int (i->second) == 0) {
		mode_combo.set_active_text (_ ("Normal"));
	}
	if ((i = params.find ("strict_io")) != params.end ()) {
		// Only the exact words are understood; another value keeps the current choice.
		if (i->second == "true") {
			strict_io_combo.set_active (1);
		} else if (i->second == "false") {
			strict_io_combo.set_active (0);
		}
	}
	if ((i = params.find ("channels")) != params.end ()) {
		// The number is matched to a listed setup: "2" picks Stereo, while "6" matches none and
		// changes nothing.
		for (ChannelSetup const& c : channel_setups) {
			if ((int) c.channels == leading_int (i->second)) {
				channel_combo.set_active_text (c.name);
				break;
			}
		}
	}
}

// Applies to built-in rows: enables the settings that the type can use, then offers its default
// name.
void
AddRouteDialog::track_type_chosen ()
{
	switch (type_wanted ()) {
	case AudioTrack:
		set_sensitivity (true, true, false, true, true, true);
		break;
	case MidiTrack:
		set_sensitivity (false, false, true, true, true, true);
		break;
	case MixedTrack: {
		SorrelMessageDialog msg (
			_ ("Audio+MIDI tracks are intended for use <b>ONLY</b> with plugins that use both "
			   "audio and MIDI input data.\n\nUse a normal audio or MIDI track if you do not "
			   "plan to use such a plugin."),
			true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		// Blocks in its own main loop until the message is answered; the settings are switched
		// after that.
		msg.run ();
		set_sensitivity (true, true, true, true, true, true);
		break;
	}
	case AudioBus:
		set_sensitivity (true, false, false, true, true, true);
		break;
	case MidiBus:
		set_sensitivity (false, false, true, true, true, true);
		break;
	case VCAMaster:
		set_sensitivity (false, false, false, false, false, false);
		break;
	case FoldbackBus:
		set_sensitivity (true, false, false, false, false, false);
		break;
	}
	maybe_update_name_template_entry ();
}

void
AddRouteDialog::maybe_update_name_template_entry ()
{
	// A name the user typed survives a change of type.
	if (name_edited_by_user) {
		return;
	}
	switch (type_wanted ()) {
	case AudioTrack:
		name_template_entry.set_text (_ ("Audio"));
		break;
	case MidiTrack:
		name_template_entry.set_text (_ ("MIDI"));
		break;
	case MixedTrack:
		name_template_entry.set_text (_ ("Audio+MIDI"));
		break;
	case AudioBus:
	case MidiBus:
		name_template_entry.set_text (_ ("Bus"));
		break;
	case VCAMaster:
		name_template_entry.set_text (SORREL::VCA::default_name_template ());
		break;
	case FoldbackBus:
		name_template_entry.set_text (_ ("Foldback"));
		break;
	}
	/* the text set here is a default, not the user's choice */
	name_edited_by_user = false;
}

// Runs for set_text as well as for typing, which is why maybe_update_name_template_entry has to
// clear the flag after setting a default.
void
AddRouteDialog::name_template_entry_insertion (Glib::ustring const&, int*)
{
	name_edited_by_user = !name_template_entry.get_text ().empty ();
}

// Emptying the entry gives the name back to the defaults: once "Choir" is deleted down to nothing,
// the next built-in type chosen fills in its own.
void
AddRouteDialog::name_template_entry_deletion (int, int)
{
	name_edited_by_user = !name_template_entry.get_text ().empty ();
}

void
AddRouteDialog::channel_combo_changed ()
{
	refill_track_modes ();
}

// Also runs when the channel box changes, so a new channel choice puts the mode back to Normal.
void
AddRouteDialog::refill_track_modes ()
{
	mode_combo.clear_items ();
	mode_combo.append_text (_ ("Normal"));
	mode_combo.set_active_text (_ ("Normal"));
}

// Rows 0 to 2 are fixed: new group, separator, no group. The session's groups start at row 3.
// route_group and new_group_dialog_finished use these numbers, so a row added at the top would
// have to be matched there.
void
AddRouteDialog::refill_route_groups ()
{
	route_group_combo.clear_items ();
	route_group_combo.append_text (_ ("New Group..."));
	route_group_combo.append_text ("separator");
	route_group_combo.append_text (_ ("No Group"));
	if (_session) {
		for (SORREL::RouteGroup* g : _session->groups ().list ()) {
			add_route_group (g);
		}
	}
	route_group_combo.set_active (2);
}

// Each group goes in at row 3, ahead of those already there, so groups A, B and C are listed as C,
// B, A.
void
AddRouteDialog::add_route_group (SORREL::RouteGroup* g)
{
	route_group_combo.insert_text (3, g->name ());
}

// Fires for refills and ordinary choices too; only "New Group..." with a session goes further.
// present does not wait for an answer, so the new group and its dialog are handed to
// new_group_dialog_finished, which disposes of them.
void
AddRouteDialog::group_changed ()
{
	if (!_session || route_group_combo.get_active_text () != _ ("New Group...")) {
		return;
	}
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*_session, "");
	RouteGroupDialog* d = new RouteGroupDialog (g, true);
	d->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::new_group_dialog_finished), d));
	d->present ();
}

// On OK the group passes to the session and shows up in the box; on any other response it is
// deleted and "No Group" is selected.
void
AddRouteDialog::new_group_dialog_finished (int r, RouteGroupDialog* d)
{
	if (r == Gtk::RESPONSE_OK) {
		// A refused name leaves the dialog and its group in place, and this handler runs again on
		// the next response.
		if (!d->name_check ()) {
			return;
		}
		if (_session) {
			_session->groups ().add_route_group (d->group ());
		}
		add_route_group (d->group ());
		// add_route_group has just put the new group at row 3.
		route_group_combo.set_active (3);
	} else {
		delete d->group ();
		route_group_combo.set_active (2);
	}
	// The dialog is still emitting the response that led here, so it cannot be deleted on the
	// spot.
	delete_when_idle (d);
}

// The text compared is the untranslated word that refill_route_groups appends, so it matches in
// any language.
bool
AddRouteDialog::route_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const& i)
{
	Glib::ustring text;
	i->get_value (0, text);
	return text == "separator";
}

bool
AddRouteDialog::channel_separator (Glib::RefPtr<Gtk::TreeModel> const& m, Gtk::TreeModel::iterator const& i)
{
	return route_separator (m, i);
}

// Recognises the type by the row's translated name. No selection, as well as a script or template
// row with a name of its own, gives AudioTrack, so channels then reports audio channels for it.
AddRouteDialog::TypeWanted
AddRouteDialog::type_wanted ()
{
	if (trk_template_chooser.get_selection ()->count_selected_rows () != 1) {
		return AudioTrack;
	}
	const std::string n = (*trk_template_chooser.get_selection ()->get_selected ())[track_template_columns.name];
	if (n == _ ("MIDI Tracks")) {
		return MidiTrack;
	}
	if (n == _ ("Audio+MIDI Tracks")) {
		return MixedTrack;
	}
	if (n == _ ("Audio Busses")) {
		return AudioBus;
	}
	if (n == _ ("MIDI Busses")) {
		return MidiBus;
	}
	if (n == _ ("VCA Masters")) {
		return VCAMaster;
	}
	if (n == _ ("Foldback Busses")) {
		return FoldbackBus;
	}
	return AudioTrack;
}

// A fraction is dropped, so 2.7 counts as 2.
int
AddRouteDialog::count ()
{
	return (int) floor (routes_adjustment.get_value ());
}

std::string
AddRouteDialog::name_template () const
{
	return name_template_entry.get_text ();
}

// Looks at the text and not at name_edited_by_user, so a user who types "Bus" by hand also gets
// true.
bool
AddRouteDialog::name_template_is_default () const
{
	const std::string n = name_template_entry.get_text ();
	for (const char* d : { _ ("Audio"), _ ("MIDI"), _ ("Audio+MIDI"), _ ("Bus"), _ ("Foldback") }) {
		if (n == d) {
			return true;
		}
	}
	return n == SORREL::VCA::default_name_template ();
}

// Looks up the active text, so "Stereo" gives 2. Text that matches no setup gives 0.
uint32_t
AddRouteDialog::channel_count ()
{
	const std::string active = channel_combo.get_active_text ();
	for (ChannelSetup const& c : channel_setups) {
		if (c.name == active) {
			return c.channels;
		}
	}
	return 0;
}

// Audio types take their count from the channel box, MIDI types have exactly one MIDI channel, and
// a mixed track has both: with Stereo that is 2 audio and 1 MIDI. A VCA master leaves the count as
// constructed.
SORREL::ChanCount
AddRouteDialog::channels ()
{
	SORREL::ChanCount c;
	switch (type_wanted ()) {
	case AudioTrack:
	case AudioBus:
	case FoldbackBus:
		c.set_audio (channel_count ());
		break;
	case MidiTrack:
	case MidiBus:
		c.set_midi (1);
		break;
	case MixedTrack:
		c.set_audio (channel_count ());
		c.set_midi (1);
		break;
	case VCAMaster:
		break;
	}
	return c;
}

// The text has to be one of the three known modes; anything else, an empty box included, is logged
// as fatal and ends the program.
SORREL::TrackMode
AddRouteDialog::mode ()
{
	const std::string t = mode_combo.get_active_text ();
	if (t == _ ("Normal")) {
		return SORREL::Normal;
	}
	if (t == _ ("Non Layered")) {
		return SORREL::NonLayered;
	}
	if (t == _ ("Tape")) {
		return SORREL::Destructive;
	}
	Kiln::fatal << string_compose (_ ("programming error: unknown track mode in add route dialog combo = %1"), t)
		    << endmsg;
	abort ();
}

// Text that matches none of the others counts as Last, the same fallback that translate_order
// uses.
RouteDialogs::InsertAt
AddRouteDialog::insert_at ()
{
	const std::string t = insert_at_combo.get_active_text ();
	if (t == _ ("First")) {
		return RouteDialogs::First;
	}
	if (t == _ ("After Selection")) {
		return RouteDialogs::AfterSelection;
	}
	if (t == _ ("Before Selection")) {
		return RouteDialogs::BeforeSelection;
	}
	return RouteDialogs::Last;
}

// Null stands for no group, which is row 2, or for no session.
SORREL::RouteGroup*
AddRouteDialog::route_group ()
{
	if (!_session || route_group_combo.get_active_row_number () == 2) {
		return nullptr;
	}
	return _session->groups ().route_group_by_name (route_group_combo.get_active_text ());
}

// With no active row the number is -1, which reads as flexible.
bool
AddRouteDialog::use_strict_io ()
{
	return strict_io_combo.get_active_row_number () == 1;
}

std::shared_ptr<SORREL::PluginInfo>
AddRouteDialog::requested_instrument ()
{
	return instrument_combo.selected_instrument ();
}

// Gives the path column unchanged: empty for a built-in type or without a selection, with the
// "urn:sorrel:" prefix still on for a script, and the file's path for a template.
std::string
AddRouteDialog::get_template_path ()
{
	if (trk_template_chooser.get_selection ()->count_selected_rows () != 1) {
		return std::string ();
	}
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	if (std::string ((*sel)[track_template_columns.name]) == _ ("Manual Configuration")) {
		return std::string ();
	}
	return (*sel)[track_template_columns.path];
}
