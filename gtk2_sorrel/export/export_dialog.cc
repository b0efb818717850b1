/* The export window over the session's export handler: spans, channels,
 * the file's format and name, presets kept in the export profile store,
 * and the export run with its progress. */
#include "export/export_dialog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <glib.h>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>

#include <gtkmm/alignment.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/export_status.h"
#include "sorrel/export_timespan.h"
#include "sorrel/export_writer.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"

#include "analysis/export_report.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "export/export_channel_selector.h"
#include "export/region_export_channel_selector.h"
#include "export/soundcloud_export_selector.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

namespace {

// Collects one weak pointer per audio port of the route's output, in port order, so the list keeps
// no removed port alive. A route without an output gives an empty vector.
std::vector<boost::weak_ptr<AudioPort>>
audio_outputs (Route const& r)
{
	std::vector<boost::weak_ptr<AudioPort>> v;
	if (boost::shared_ptr<IO> io = r.output ()) {
		for (uint32_t n = 0; n < io->n_ports ().n_audio (); ++n) {
			v.push_back (io->audio (n));
		}
	}
	return v;
}

} // namespace

// Builds no pages: they need the session and its profile manager, so that work waits for
// set_session. The span tags in the notice count as plain text until build_pages turns markup on.
// The last false of each label means an underscore is shown as it is and marks no shortcut key.
ExportDialog::ExportDialog (PublicEditor& editor, std::string const& title, ExportType type)
	: SorrelDialog (title, false, false)
	, _editor (editor)
	, _type (type)
	, _warning_label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _overwrite_notice (_ ("<span color=\"#ffa755\">Some already existing files will be overwritten.</span>"),
			     Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER, false)
	, _overwrite_list_button (_ ("List files"))
{
}

StemExportDialog::StemExportDialog (PublicEditor& editor)
	: ExportDialog (editor, _ ("Stem Export"), StemsExport)
{
}

ExportRangeDialog::ExportRangeDialog (PublicEditor& editor, std::string range_id)
	: ExportDialog (editor, _ ("Export Range"), RangeMarkerExport)
{
	// Has to be stored before set_session runs, since build_pages hands _range_id to the
	// single-span selector as the span to export.
	set_range_id (range_id);
}

// Keeps nothing of the selection itself: set_session reads it from the editor at that moment.
ExportSelectionDialog::ExportSelectionDialog (PublicEditor& editor)
	: ExportDialog (editor, _ ("Export Selection"), TimeSelectionExport)
{
}

ExportRegionDialog::ExportRegionDialog (PublicEditor& editor, AudioRegion const& region, AudioTrack& track)
	: ExportDialog (editor, _ ("Export Region"), SingleRegionExport)
{
	/* the engine holds both through shared pointers; the pages keep theirs */
	set_region (boost::dynamic_pointer_cast<AudioRegion const> (region.shared_from_this ()),
		    boost::dynamic_pointer_cast<Route> (track.shared_from_this ()));
}

// Stores a region by its bounds alone and leaves _region unset, so build_pages falls back to the
// check list of track outputs instead of the region's own source page. Call it before set_session,
// because the span page and the default file name are made from these values. The track is held
// weakly and locked at each use.
void
ExportDialog::set_region (std::string const& name, samplepos_t start, samplepos_t end, boost::shared_ptr<Route> track)
{
	_region_name = name;
	_region_start = start;
	_region_end = end;
	_region_track = track;
}

ExportDialog::~ExportDialog ()
{
	/* the hooks reach into this window; a page may still hold the manager */
	if (_profile_manager) {
		/* also what changed without marking the session (the analysis) */
		if (_setup_complete) {
			_profile_manager->remember_outputs ();
		}
		// The hooks are lambdas that captured this window. Empty ones take their place so that a
		// manager outliving the window has nothing left to call into it.
		_profile_manager->set_preset_hooks (ExportProfileManager::PresetHooks ());
	}
}

void
ExportDialog::set_region (boost::shared_ptr<AudioRegion const> r, boost::shared_ptr<Route> track)
{
	if (!r) {
		return;
	}
	// The end is the first sample after the region: position 48000 and length 96000 give the span
	// 48000 to 144000. _region is set as well, which together with an audio track makes
	// build_pages choose the region's source page.
	set_region (r->name (), r->position (), r->position () + r->length (), track);
	_region = r;
}

void
ExportDialog::set_session (Session* s)
{
	// The base stores the session. With a null session the method stops right after, so nothing
	// below needs to test for one.
	SorrelDialog::set_session (s);
	if (!_session) {
		return;
	}
	_profile_manager.reset (new ExportProfileManager (*_session, _type));
	{
		ExportProfileManager::PresetHooks hooks;
		hooks.save = [this] (XMLNode& n) { save_preset_part (n); };
		hooks.load = [this] (XMLNode const& n, bool outputs) { load_preset_part (n, outputs); };
		hooks.new_settings = [this] () { return default_format (); };
		hooks.new_filename = [this] () { return default_filename (); };
		_profile_manager->set_preset_hooks (hooks);
	}
	TimeSelection const& time = _editor.get_selection ().time;
	// front() must not be called on an empty selection, so that case becomes the span 0 to 0.
	// Otherwise the first range in the list is used.
	if (time.empty ()) {
		_profile_manager->set_selection_range (0, 0);
	} else {
		_profile_manager->set_selection_range (time.front ().start, time.front ().end);
	}
	/* before the pages are built: each reads its lists as it is made */
	_profile_manager->load_profile ();
	/* a damaged preset file is left out and left alone; the log says which */
	if (!_profile_manager->errors ().empty ()) {
		Kiln::warning << string_compose (_ ("Some export presets could not be read:\n%1"),
						 _profile_manager->errors ())
			      << endmsg;
	}
	// The order matters from here on: build_pages creates the selectors and the Export button that
	// the next calls use, fill_channels settles the region's channels, and only then are the
	// warnings worked out. _setup_complete comes last, so signals raised by this filling do not
	// mark the session as changed.
	build_pages ();
	_timespan_selector->sync_with_manager ();
	fill_channels ();
	_preset_selector.set_manager (_profile_manager);
	update_warnings_and_example_filename ();
	update_realtime_selection ();
	_setup_complete = true;
	// The handler is passed to the GUI's event loop, because the widgets it changes may be touched
	// only from that thread. The invalidator ties pending calls to the life of this window.
	_session->config.ParameterChanged.connect (
		_session_connections, invalidator (*this), [this] (std::string const& key) { parameter_changed (key); },
		Guikit::UI::instance ());
}

/* Real time only means something where the export is played through
 * the process thread: a region's own contents are read from its files,
 * and a stem without its strip's processing is its playlist read back. */
void
ExportDialog::update_realtime_selection ()
{
	// Real time is allowed unless a case below rules it out. A region window without the region
	// page gets a null configuration from region_channels and stays allowed. A stem export follows
	// the processing button, which is why edited() runs this again after each change on that page.
	bool allowed = true;
	const ExportProfileManager::ExportType type = _profile_manager->type ();
	if (type == SingleRegionExport) {
		if (ExportChannelConfigPtr const c = region_channels ()) {
			allowed = c->region_processing_type () != 1 && c->region_processing_type () != 2;
		}
	} else if (type == StemsExport) {
		allowed = _track_selector && _track_selector->processing_button ().get_active ();
	}
	_timespan_selector->allow_realtime_export (allowed);
}

void
ExportDialog::parameter_changed (std::string const& key)
{
	if (key == "realtime-export") {
		update_realtime_selection ();
	}
}

void
ExportDialog::build_pages ()
{
	/* the file page: preset, format, name */
	/* the pages take the loaded preset in load_preset_part */
	_preset_selector.ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));

	/* the outputs: one page each, with its format and name */
	_file_notebook.sample_filename = [this] (ExportProfileManager::FormatStatePtr f,
						 ExportProfileManager::FilenameStatePtr n) {
		return sample_filename (f, n);
	};
	// Adds up the spans over all timespan states, not the states themselves. One state holding two
	// spans, or two states with one each, gives 2 and so true; a single span gives false, as there
	// is nothing to tell apart.
	_file_notebook.timespan_required = [this] () {
		size_t n = 0;
		for (auto const& t : _profile_manager->get_timespans ()) {
			n += t->timespans->size ();
		}
		return n > 1;
	};
	_upload_box.reset (new SoundcloudExportSelector);
	_file_notebook.upload_box = _upload_box;

	Gtk::Alignment* presets = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1, 1));
	presets->set_padding (0, 12, 0, 0);
	presets->add (_preset_selector);
	_file_page.set_border_width (6);
	_file_page.pack_start (*presets, false, false);
	_file_page.pack_start (_file_notebook, false, false);
	_file_page.pack_start (*_upload_box, false, false);

	/* the spans and the channels: a check per row */
	auto list = [this] (Gtk::TreeView& v, Glib::RefPtr<Gtk::ListStore> m, Gtk::TreeModelColumn<bool>& use,
			    Gtk::TreeModelColumn<std::string>& text, char const* title) {
		// Wires a view to its model with an editable tick in column 0 and a text column beside it,
		// then wraps it in a scroller for the caller to place.
		v.set_model (m);
		v.append_column_editable ("", use);
		v.append_column (title, text);
		if (Gtk::CellRendererToggle* t =
			    dynamic_cast<Gtk::CellRendererToggle*> (v.get_column_cell_renderer (0))) {
			// The true connects this handler after the column's own one, which writes the new tick
			// into the model. edited() therefore sees the changed value and not the old one.
			t->signal_toggled ().connect_notify ([this] (Glib::ustring const&) { edited (); }, true);
		}
		Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
		sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		sw->set_size_request (-1, 160);
		sw->add (v);
		return sw;
	};
	_channels = Gtk::ListStore::create (_channel_cols);
	/* the pages name their files after the spans and channels */
	_file_notebook.set_session_and_manager (_session, _profile_manager);
	// Connected after the notebook has been given the session and manager, so signals it raises
	// while filling itself do not reach edited().
	_file_notebook.ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::edited));
	// Session and stem exports may cover several spans. The other kinds have exactly one, named by
	// a fixed id: "region", "selection", or the range's own id.
	if (_type == SessionExport || _type == StemsExport) {
		_timespan_selector.reset (new ExportTimespanSelectorMultiple (_session, _profile_manager));
	} else {
		ExportTimespanSelectorSingle* one =
			new ExportTimespanSelectorSingle (_session, _profile_manager,
							  _type == SingleRegionExport    ? "region"
							  : _type == TimeSelectionExport ? "selection"
											 : _range_id);
		// Done through the derived pointer, before _timespan_selector takes ownership of the page.
		one->set_region (_region_name, _region_start, _region_end);
		_timespan_selector.reset (one);
	}
	// Two handlers in place of edited(): a change of span alters names and warnings and marks the
	// session, but whether real time is allowed depends on the channel pages alone.
	_timespan_selector->ProfileChanged.connect (
		sigc::mem_fun (*this, &ExportDialog::update_warnings_and_example_filename));
	_timespan_selector->ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));
	Gtk::ScrolledWindow* chans = list (_channel_view, _channels, _channel_cols.use, _channel_cols.name,
					   _type == StemsExport ? _ ("Track") : _ ("Channel"));
	/* the model's own signal: a row changed by code is checked too */
	_channels->signal_row_changed ().connect (
		[this] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&) {
			// The configuration is refilled before edited() runs, since the warnings and file
			// names shown there are worked out from it.
			sync_region_channels ();
			edited ();
		});

	_notebook.append_page (_file_page, _ ("File format"));
	_notebook.append_page (*_timespan_selector, _ ("Time Span"));
	boost::shared_ptr<AudioTrack> region_track = boost::dynamic_pointer_cast<AudioTrack> (_region_track.lock ());
	// The region page needs both the region and a track that is an audio track. If either is
	// missing, for instance when set_region was given bounds only, the check list becomes the
	// source page.
	if (_type == SingleRegionExport && _region && region_track) {
		_region_selector.reset (
			new RegionExportChannelSelector (_session, _profile_manager, _region, region_track));
		_region_selector->ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::edited));
		_notebook.append_page (*_region_selector, _ ("Source"));
	} else if (_type == SingleRegionExport) {
		_notebook.append_page (*chans, _ ("Source"));
	} else if (_type == StemsExport) {
		_track_selector.reset (new TrackExportChannelSelector (_session, _profile_manager));
		_track_selector->ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::edited));
		_track_selector->sync_with_manager ();
		_notebook.append_page (*_track_selector, _ ("Channels"));
	} else {
		/* the mix the profile manager set up from the master's outputs */
		_port_selector.reset (new PortExportChannelSelector (_session, _profile_manager));
		_port_selector->ProfileChanged.connect (sigc::mem_fun (*this, &ExportDialog::edited));
		_notebook.append_page (*_port_selector, _ ("Channels"));
	}

	_warning_label.set_line_wrap (true);
	_warning_label.set_use_markup (true);
	_warning_row.pack_start (_warning_label, true, true, 16);
	_warning_area.pack_start (_warning_row, true, true, 6);
	_overwrite_row.pack_end (_overwrite_list_button, false, false, 6);
	_overwrite_row.pack_end (_overwrite_notice, false, false, 6);
	// Without this the tags given in the constructor would be shown literally.
	_overwrite_notice.set_use_markup (true);
	_overwrite_list_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportDialog::show_conflicting_files));
	_warning_area.pack_end (_overwrite_row, false, false);
	_progress_area.pack_start (_progress, false, false, 6);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_notebook, true, true);
	get_vbox ()->pack_end (_warning_area, false, false);
	get_vbox ()->pack_end (_progress_area, false, false);
	_cancel_button = add_button (Gtk::Stock::CANCEL, RESPONSE_CANCEL);
	// While _export_button is still null, update_warnings_and_example_filename returns at once.
	// Page signals raised earlier in this method therefore cannot make it work on a half-built
	// window.
	_export_button = add_button (_ ("Export"), RESPONSE_EXPORT);
	set_default_response (RESPONSE_EXPORT);
	_cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportDialog::close_dialog));
	_export_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportDialog::do_export));
	set_border_width (6);
	show_all_children ();
	/* no page offers an upload, so its options stay out of sight */
	_upload_box->hide ();
	// The hide calls must follow show_all_children, which would make these rows visible again.
	_overwrite_row.hide ();
	_progress_area.hide ();
}

void
ExportDialog::fill_channels ()
{
	/* the other kinds have their channel pages */
	if (_type != SingleRegionExport || _region_selector) {
		return;
	}
	if (boost::shared_ptr<Route> t = _region_track.lock ()) {
		// Each assignment below emits row_changed and so runs sync_region_channels. The first two
		// find no route in the row yet and skip it; the channels appear once the route is written.
		Gtk::TreeModel::Row row = *_channels->append ();
		row[_channel_cols.use] = true;
		row[_channel_cols.name] = string_compose (_ ("Track output: %1"), t->name ());
		row[_channel_cols.route] = t;
	}
	// Also covers a track that is already gone: no row is added, no signal fires, and this call
	// still empties the configuration.
	sync_region_channels ();
}

/* each checked track's outputs, one channel per port */
void
ExportDialog::sync_region_channels ()
{
	if (_type != SingleRegionExport || _region_selector || _profile_manager->get_channel_configs ().empty ()) {
		return;
	}
	// Only the first configuration is used here. It is cleared and rebuilt from the ticks each
	// time, so repeated calls do not pile up channels. With no row ticked it ends up empty.
	ExportChannelConfigPtr config = _profile_manager->get_channel_configs ().front ()->config;
	config->clear_channels ();
	for (Gtk::TreeModel::Row const& c : _channels->children ()) {
		boost::shared_ptr<Route> r = boost::weak_ptr<Route> (c[_channel_cols.route]).lock ();
		if (!c[_channel_cols.use] || !r) {
			continue;
		}
		// Ports are not mixed together: a ticked track with two audio outputs registers two
		// channels of one port each, in port order.
		for (boost::weak_ptr<AudioPort> const& p : audio_outputs (*r)) {
			boost::shared_ptr<PortExportChannel> ch (new PortExportChannel);
			ch->add_port (p);
			config->register_channel (ch);
		}
	}
}

ExportFormatSpecPtr
ExportDialog::default_format () const
{
	ExportFormatSpecPtr f (new ExportFormatSpecification);
	// Starts from the session's own recording format, so 16 bit stays 16 bit and 24 bit stays 24
	// bit. Whatever else the session uses becomes float.
	const SampleFormat native = _session->config.get_native_file_data_format ();
	f->set_sample_format (native == FormatInt16   ? ExportFormatBase::SF_16
			      : native == FormatInt24 ? ExportFormatBase::SF_24
						      : ExportFormatBase::SF_Float);
	f->set_tag_support (ExportWriter::carries_tags (f->format_id ()));
	return f;
}

ExportFilenamePtr
ExportDialog::default_filename () const
{
	ExportFilenamePtr name (new ExportFilename (_session->export_path ()));
	name->set_label (_type == SingleRegionExport ? _region_name : _session->name ());
	name->with_timespan_name = false;
	// Stems write a set of files for each track, so the channel configuration's name is what keeps
	// them apart. The other kinds begin without it. A region's file starts from the region's name,
	// the rest from the session's.
	name->with_channel_config_name = _type == StemsExport;
	name->set_session_names (_session->name (), _session->snapshot_name ());
	return name;
}

ExportChannelConfigPtr
ExportDialog::region_channels () const
{
	// Null for each kind of window without the region page, so callers have to test the result.
	if (!_region_selector || _profile_manager->get_channel_configs ().empty ()) {
		return ExportChannelConfigPtr ();
	}
	return _profile_manager->get_channel_configs ().front ()->config;
}

std::string
ExportDialog::sample_filename (ExportProfileManager::FormatStatePtr f, ExportProfileManager::FilenameStatePtr) const
{
	// Matches on the identity of the format state, not on equal settings, and returns the first
	// file planned for it. An empty string means no file is planned.
	for (ExportProfileManager::PlannedFile const& p : _profile_manager->planned_files ()) {
		if (p.format == f) {
			return p.path;
		}
	}
	return std::string ();
}

std::vector<std::string>
ExportDialog::planned_paths () const
{
	std::vector<std::string> v;
	for (ExportProfileManager::PlannedFile const& p : _profile_manager->planned_files ()) {
		v.push_back (p.path);
	}
	return v;
}

void
ExportDialog::update_warnings_and_example_filename ()
{
	if (!_export_button) {
		return;
	}
	_warning_markup.clear ();
	_warning_label.set_markup ("");
	_overwrite_row.hide ();
	_overwrite_markup.clear ();
	// Switched on here and off again by add_error, so a single error is enough to block the
	// export. That is why this line must stay ahead of the loop over the errors. During a run it
	// stays off in any case.
	_export_button->set_sensitive (!_exporting);
	/* first: whether the names must carry the span's name changes them */
	_file_notebook.update_example_filenames ();

	ExportProfileManager::WarningsPtr const w = _profile_manager->get_warnings ();
	// Errors go in before warnings because add_error puts its line in front and add_warning puts
	// its line at the end. Errors A and B followed by warning C read B, A, C.
	for (std::string const& e : w->errors) {
		add_error (e);
	}
	for (std::string const& t : w->warnings) {
		add_warning (t);
	}
	if (!w->conflicting_filenames.empty ()) {
		_overwrite_row.show ();
		for (std::string const& path : w->conflicting_filenames) {
			// Splits the path so that only the file name is bold: for "/exp/take.wav" the slash is
			// at 4 and the cut at 5, giving "/exp/" plain and "take.wav" bold. Without a slash the
			// cut is 0 and the whole text is bold.
			const std::string::size_type slash = path.rfind ('/');
			const std::string::size_type cut = slash == std::string::npos ? 0 : slash + 1;
			/* a path is the user's text: it must not be read as markup */
			_overwrite_markup += Glib::Markup::escape_text (path.substr (0, cut)) + "<b>" +
					     Glib::Markup::escape_text (path.substr (cut)) + "</b>\n";
		}
	}
}

std::string
ExportDialog::warning_text () const
{
	// get_text returns the label's text without its tags. The overwrite notice is added only while
	// its row is shown, on a line of its own if other text comes before it.
	std::string t = _warning_label.get_text ();
	if (_overwrite_row.get_visible ()) {
		t += (t.empty () ? "" : "\n") + _overwrite_notice.get_text ();
	}
	return t;
}

/* the latest error stands first; the engine's texts may hold '<' or '&' */
void
ExportDialog::add_error (std::string const& text)
{
	if (_export_button) {
		_export_button->set_sensitive (false);
	}
	const std::string line = _ ("<span color=\"#ffa755\">Error: ") + Glib::Markup::escape_text (text);
	// The span is closed before the older lines are added. set_markup replaces the whole label, so
	// the full text is collected in _warning_markup and handed over again for every message.
	_warning_markup = _warning_markup.empty () ? line + "</span>" : line + "</span>\n" + _warning_markup;
	_warning_label.set_markup (_warning_markup);
}

void
ExportDialog::add_warning (std::string const& text)
{
	if (_warning_markup.empty ()) {
		_warning_markup =
			_ ("<span color=\"#ffa755\">Warning: ") + Glib::Markup::escape_text (text) + "</span>";
	} else {
		_warning_markup +=
			_ ("\n<span color=\"#ffa755\">Warning: ") + Glib::Markup::escape_text (text) + "</span>";
	}
	_warning_label.set_markup (_warning_markup);
}

void
ExportDialog::show_conflicting_files ()
{
	SorrelDialog dialog (*this, _ ("Files that will be overwritten"), true, false);
	Gtk::Label list ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false);
	list.set_use_markup (true);
	list.set_markup (_overwrite_markup);
	dialog.get_vbox ()->pack_start (list, true, true, 0);
	dialog.add_button (Gtk::Stock::OK, 0);
	dialog.show_all_children ();
	dialog.run ();
}

void
ExportDialog::edited ()
{
	update_warnings_and_example_filename ();
	update_realtime_selection ();
	maybe_set_session_dirty ();
}

void
ExportDialog::maybe_set_session_dirty ()
{
	/* the choices made while the window sets itself up are not the user's */
	if (_setup_complete && _session) {
		/* the session keeps them: the next window begins from them */
		_profile_manager->remember_outputs ();
		_session->set_dirty ();
	}
}

/* The buttons' handlers do the work; the base's handling would hide the
 * window as soon as Export is pressed. */
void
ExportDialog::on_response (int id)
{
	Gtk::Dialog::on_response (id);
}

void
ExportDialog::close_dialog ()
{
	if (_session) {
		// During an export the same button reads "Stop Export", and this handler then runs inside
		// the event loop of run_progress. It only asks for the stop and hides the window;
		// do_export is still on the stack and goes on using this object, so the window must not be
		// deleted here.
		boost::shared_ptr<ExportStatus> st = get_export_status (*_session);
		if (st && st->running ()) {
			st->abort (false);
		}
	}
	hide ();
	set_modal (false);
}

void
ExportDialog::do_export ()
{
	_failure.clear ();
	AudioEngine* engine = AudioEngine::instance ();
	if (!engine || !engine->running ()) {
		_failure = _ ("The audio engine is not running.");
		Kiln::error << string_compose (_ ("Export initialization failed: %1"), _failure) << endmsg;
		notify_errors (true);
		return;
	}
	ExportHandlerPtr handler = get_export_handler (*_session);
	boost::shared_ptr<ExportStatus> status = get_export_status (*_session);
	if (status->running ()) {
		_failure = _ ("An export is already running.");
		return;
	}
	/* a fault while the export is set up must not leave this handler: it
	 * would end the program from inside the button's signal */
	std::vector<std::string> planned;
	int started = -1;
	try {
		// The paths are collected after the preparation and before the run, and kept for
		// write_mixer_pictures once the export has ended.
		_profile_manager->prepare_for_export ();
		for (ExportProfileManager::PlannedFile const& p : _profile_manager->planned_files ()) {
			planned.push_back (p.path);
		}
		handler->upload.email = _upload_box->email_entry.get_text ();
		handler->upload.password = _upload_box->password_entry.get_text ();
		handler->upload.make_public = _upload_box->public_toggle.get_active ();
		handler->upload.open_in_browser = _upload_box->browser_toggle.get_active ();
		handler->upload.downloadable = _upload_box->downloadable_toggle.get_active ();
		/* reports come from the export's thread: the box is drawn in this one */
		_upload_connections.drop_connections ();
		handler->SoundcloudProgress.connect (
			_upload_connections, invalidator (*this),
			[this] (double total, double now, std::string title) {
				soundcloud_upload_progress (total, now, title);
			},
			Guikit::UI::instance ());
		started = handler->do_export ();
	} catch (std::exception const& e) {
		_failure = e.what ();
		Kiln::error << string_compose (_ ("Export initialization failed: %1"), _failure) << endmsg;
		notify_errors (true);
		return;
	}
	// The handler returns 0 when the export has started. Any other value is a failure, explained
	// by the status if it holds errors and by a general text otherwise.
	if (started != 0) {
		_failure = status->has_errors () ? status->errors () : std::string (_ ("The export did not start."));
		status->finish (ExportStatus::TRS_UI);
		Kiln::error << string_compose (_ ("Export initialization failed: %1"), _failure) << endmsg;
		notify_errors (true);
		return;
	} else {
		run_progress (status);
		if (!status->aborted () && UIConfiguration::instance ().get_save_export_mixer_screenshot ()) {
			write_mixer_pictures (planned);
		}
	}
	// A stop by the user is no error and brings up no box. It is recognised by the translated text
	// that run_progress stores, so the two strings must stay the same.
	if (!_failure.empty () && _failure != _ ("cancelled")) {
		/* the box points to the log, which holds the reasons */
		Kiln::error << _failure << endmsg;
		notify_errors (true);
		return;
	}
	if (_failure.empty ()) {
		hide ();
		// The report opens only after a full run that left results. A cancelled run does not get
		// here, because its _failure is not empty.
		if (!status->aborted () && !status->result_map ().empty ()) {
			ExportReport report (_session, status);
			report.run ();
		}
	}
}

void
ExportDialog::notify_errors (bool force)
{
	boost::shared_ptr<ExportStatus> status;
	if (_session) {
		status = get_export_status (*_session);
	}
	// Without force the box appears only if the status holds errors. Callers that failed before
	// the engine recorded anything pass true.
	if (!force && !(status && status->has_errors ())) {
		return;
	}
	SorrelMessageDialog msg (*this, _ ("Export has been aborted due to an error!\nSee the Log for details."), false,
				 Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.run ();
}

void
ExportDialog::soundcloud_upload_progress (double total, double now, std::string title)
{
	_upload_box->do_progress_callback (total, now, title);
}

/* one picture per exported file, named after it; the rest are links to
 * the first (the mixer looked the same for all of them) */
void
ExportDialog::write_mixer_pictures (std::vector<std::string> const& files)
{
	/* the formats of one name share a picture: a second one of the same
	 * path would take the first away */
	std::vector<std::string> paths;
	for (std::string const& file : files) {
		// "/exp/mix.wav" and "/exp/mix.flac" both give "/exp/mix-mixer.png", which is kept once. A
		// name without a dot is used whole, since substr then takes the entire string.
		const std::string::size_type dot = file.rfind ('.');
		const std::string picture = file.substr (0, dot) + "-mixer.png";
		if (std::find (paths.begin (), paths.end (), picture) == paths.end ()) {
			paths.push_back (picture);
		}
	}
	Mixer_UI* mixer = Mixer_UI::instance ();
	if (paths.empty () || !mixer) {
		return;
	}
	Kiln::info << string_compose (_ ("Writing Mixer Screenshot: %1."), paths.front ()) << endmsg;
	// The other pictures are made from this one, so a failure here ends the work.
	if (!mixer->screenshot (paths.front ())) {
		Kiln::error << string_compose (_ ("Could not write the mixer screenshot %1"), paths.front ()) << endmsg;
		return;
	}
	for (size_t i = 1; i < paths.size (); ++i) {
		Kiln::info << string_compose (_ ("Copying Mixer Screenshot: %1."), paths[i]) << endmsg;
		std::error_code ec;
		// A hard link cannot be created over an existing file, so an older picture is removed
		// first. If linking fails, as on file systems without hard links, the picture is copied.
		// Each call sets ec anew, so the test at the end sees the outcome of the last one tried.
		std::filesystem::remove (paths[i], ec);
		std::filesystem::create_hard_link (paths.front (), paths[i], ec);
		if (ec) {
			std::filesystem::copy_file (paths.front (), paths[i],
						    std::filesystem::copy_options::overwrite_existing, ec);
		}
		if (ec) {
			Kiln::error << string_compose (_ ("Could not copy the mixer screenshot to %1: %2"), paths[i],
						       ec.message ())
				    << endmsg;
		}
	}
}

bool
ExportDialog::progress_timeout ()
{
	boost::shared_ptr<ExportStatus> status;
	if (_session) {
		status = get_export_status (*_session);
	}
	if (!status) {
		// Returning true keeps the timeout alive; false would end it for good.
		return true;
	}
	const uint32_t n = status->timespan, of = status->total_timespans;
	const std::string name = status->timespan_name ();
	// A total of 0, as before the amount is known, gives 0 instead of a division by zero. 24000 of
	// 96000 samples gives 0.25.
	const auto ratio = [] (double now, double total) { return total > 0 ? (float) (now / total) : 0.f; };
	std::string text;
	// Minus one stands for a job without a measurable share. Tagging, uploading and the
	// post-export command leave it so, and the bar pulses instead of filling.
	float fraction = -1;
	switch (status->active_job.load ()) {
	case ExportStatus::Exporting:
		text = string_compose (_ ("Exporting '%3' (timespan %1 of %2)"), n, of, name);
		fraction = ratio (status->processed_samples_current_timespan, status->total_samples_current_timespan);
		break;
	case ExportStatus::Normalizing:
		text = string_compose (_ ("Normalizing '%3' (timespan %1 of %2)"), n, of, name);
		fraction = ratio (status->current_normalize_cycle, status->total_normalize_cycles);
		break;
	case ExportStatus::Encoding:
		text = string_compose (_ ("Encoding '%3' (timespan %1 of %2)"), n, of, name);
		fraction = ratio (status->current_normalize_cycle, status->total_normalize_cycles);
		break;
	case ExportStatus::Tagging:
		text = string_compose (_ ("Tagging '%3' (timespan %1 of %2)"), n, of, name);
		break;
	case ExportStatus::Uploading:
		text = string_compose (_ ("Uploading '%3' (timespan %1 of %2)"), n, of, name);
		break;
	case ExportStatus::PostCommand:
		text = string_compose (_ ("Running Post Export Command for '%1'"), name);
		break;
	}
	_progress.set_text (text);
	/* a new span starts the bar over */
	if (!(fraction >= _last_fraction)) {
		_progress.hide ();
		_progress.show ();
	}
	_last_fraction = fraction;
	if (fraction >= 0) {
		// The bar accepts 0 to 1 only, so a count that runs past its total is cut off at 1.
		_progress.set_fraction (std::min (1.f, fraction));
	} else {
		_progress.set_pulse_step (0.1);
		_progress.pulse ();
	}
	return true;
}

void
ExportDialog::run_progress (boost::shared_ptr<ExportStatus> status)
{
	AudioEngine* engine = AudioEngine::instance ();
	// Set before anything is refreshed, because update_warnings_and_example_filename reads it to
	// keep the Export button off during the run.
	_exporting = true;
	_notebook.set_sensitive (false);
	_export_button->set_sensitive (false);
	_cancel_button->set_label (_ ("Stop Export"));
	_cancel_button->set_use_stock (false);
	_progress.set_fraction (0);
	_last_fraction = 0;
	_warning_area.hide_all ();
	_progress_area.show_all ();
	/* it keeps the bar current until the window goes; one export at a time */
	_progress_timer.disconnect ();
	_progress_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &ExportDialog::progress_timeout), 100);
	Gtk::Main::iteration (false);
	// Keeps the window alive while do_export waits: one pending event is handled per turn, which
	// lets the stop button and the progress timer work. With nothing pending it sleeps 10 ms so as
	// not to load the processor.
	while (status->running ()) {
		/* the handler ends an export whose engine went away; never outwait it */
		if (!engine->running () && !status->aborted ()) {
			status->add_error (_ ("The audio engine stopped during the export."));
			status->abort (true);
		}
		if (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		} else {
			g_usleep (10000);
		}
	}
	get_export_handler (*_session)->wait ();
	// Errors take precedence over the abort. When the engine stops, both are set, and the user
	// must get the error box and not the silent "cancelled" path.
	if (status->has_errors ()) {
		_failure = status->errors ();
	} else if (status->aborted ()) {
		_failure = _ ("cancelled");
	}
	status->finish (ExportStatus::TRS_UI);
	_exporting = false;
	_progress_area.hide ();
	// show_all also brings back the overwrite row, whether or not files conflict. The update at
	// the end hides it again where needed, and with _exporting already false it can switch the
	// Export button on.
	_warning_area.show_all ();
	_notebook.set_sensitive (true);
	// The label is a stock id, shown as the translated text only while use_stock is on. The plain
	// "Stop Export" label needed it off.
	_cancel_button->set_use_stock (true);
	_cancel_button->set_label (Gtk::Stock::CANCEL.id);
	update_warnings_and_example_filename ();
}
