/* Exporting the session range to WAV files: the whole mix from the master
 * outputs, or one file per track from its outputs; the mix of a range
 * marker's range or of the time selection too. The engine renders and
 * writes the files (the session tools' export); here the places are picked
 * and the progress is shown. The full export window with its formats is
 * not built; these choosers are its least form. Also the clean-up of the
 * session's unused whole-file regions. GUI thread only. */
#include <algorithm>
#include <filesystem>
#include <set>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_status.h"
#include "sorrel/export_timespan.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"

#include "controls/choice.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor.h"

namespace {

// The export keeps the session's own sample format for 16 and 24 bit integers; any other format is
// written as float.
SORREL::ExportFormatBase::SampleFormat
export_sample_format (SORREL::Session const& s)
{
	switch (s.config.get_native_file_data_format ()) {
	case SORREL::FormatInt16:
		return SORREL::ExportFormatBase::SF_16;
	case SORREL::FormatInt24:
		return SORREL::ExportFormatBase::SF_24;
	default:
		return SORREL::ExportFormatBase::SF_Float;
	}
}

// Weak pointers, so the list does not keep the ports alive. A route without an output gives an
// empty list.
std::vector<boost::weak_ptr<SORREL::AudioPort>>
audio_outputs (SORREL::Route const& r)
{
	std::vector<boost::weak_ptr<SORREL::AudioPort>> v;
	if (boost::shared_ptr<SORREL::IO> io = r.output ()) {
		for (uint32_t n = 0; n < io->n_ports ().n_audio (); ++n) {
			v.push_back (io->audio (n));
		}
	}
	return v;
}

// Blocks until the user closes the message.
void
show_export_error (std::string const& why)
{
	SorrelMessageDialog msg (_ ("Export failed"), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.set_secondary_text (why);
	msg.run ();
}

/* a WAV file the user names in folder, name offered; "" when cancelled */
std::string
choose_wav (Gtk::Window* top, std::string const& title, std::string const& folder, std::string const& name)
{
	Gtk::FileChooserDialog chooser (title, Gtk::FILE_CHOOSER_ACTION_SAVE);
	if (top) {
		chooser.set_transient_for (*top);
	}
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (_ ("Export"), Gtk::RESPONSE_ACCEPT);
	chooser.set_do_overwrite_confirmation (true);
	chooser.set_current_folder (folder);
	chooser.set_current_name (SORREL::legalize_for_path (name) + ".wav");
	if (chooser.run () != Gtk::RESPONSE_ACCEPT) {
		return std::string ();
	}
	std::string path = chooser.get_filename ();
	// The length is tested first, because the pointer to the last four characters would otherwise
	// lie before the string. The comparison ignores case: "mix" becomes "mix.wav", while "mix.WAV"
	// stays as it is.
	if (path.size () < 4 || g_ascii_strcasecmp (path.c_str () + path.size () - 4, ".wav")) {
		path += ".wav";
	}
	return path;
}

} // namespace

// Checks the session's range and hands it to export_span, whose result it passes on: an empty
// string means success, anything else is text for the user.
std::string
Editor::export_session_range (std::vector<ExportTarget> const& targets)
{
	if (!_session) {
		return _ ("There is no session to export.");
	}
	const SORREL::samplepos_t start = _session->current_start_sample ();
	const SORREL::samplepos_t end = _session->current_end_sample ();
	if (end <= start) {
		return _ ("The session has no range to export: it is empty.");
	}
	return export_span (targets, start, end, "session", _session->name ());
}

// Renders [start, end) into one file per target and returns only when the export has ended. The
// result is empty on success, the translated "cancelled" when the user stopped it, and otherwise
// the reason for the failure; callers compare with "cancelled" to stay silent on it.
std::string
Editor::export_span (std::vector<ExportTarget> const& targets, SORREL::samplepos_t start, SORREL::samplepos_t end,
		     std::string const& range_id, std::string const& span_name)
{
	if (!_session) {
		return _ ("There is no session to export.");
	}
	if (targets.empty ()) {
		return _ ("There is nothing to export.");
	}
	SORREL::AudioEngine* engine = SORREL::AudioEngine::instance ();
	if (!engine || !engine->running ()) {
		return _ ("The audio engine is not running.");
	}
	if (end <= start) {
		return _ ("The range to export is empty.");
	}

	SORREL::ExportHandlerPtr handler = SORREL::get_export_handler (*_session);
	boost::shared_ptr<SORREL::ExportStatus> status = SORREL::get_export_status (*_session);
	// Must come before reset, which would otherwise take the settings from under a running export.
	if (status->running ()) {
		return _ ("An export is already running.");
	}
	handler->reset ();
	// One time span and one format serve all targets; each target adds its own channels and file
	// name to them in the loop below.
	SORREL::ExportTimespanPtr span = handler->add_timespan ();
	span->set_range (start, end);
	span->set_range_id (range_id);
	span->set_name (span_name);
	SORREL::ExportFormatSpecPtr format = handler->add_format ();
	format->set_sample_format (export_sample_format (*_session));
	for (ExportTarget const& t : targets) {
		SORREL::ExportChannelConfigPtr channels = handler->add_channel_config ();
		for (auto const& p : t.ports) {
			// Each port becomes a channel of its own, so a target with two ports gives a
			// two-channel file. ExportChannelPtr takes over the new object.
			SORREL::PortExportChannel* c = new SORREL::PortExportChannel ();
			c->add_port (p);
			channels->register_channel (SORREL::ExportChannelPtr (c));
		}
		SORREL::ExportFilenamePtr name = handler->add_filename ();
		std::string base = Glib::path_get_basename (t.path);
		// The label is passed without its extension: "/tmp/mix.wav" is split into folder "/tmp"
		// and label "mix". A name that is nothing but ".wav" is kept whole, since the label would
		// be empty.
		if (base.size () > 4 && !g_ascii_strcasecmp (base.c_str () + base.size () - 4, ".wav")) {
			base.resize (base.size () - 4);
		}
		name->set_folder (Glib::path_get_dirname (t.path));
		name->set_label (base);
		name->include_label = true;
		handler->add_export_config (span, channels, format, name, SORREL::BroadcastInfoPtr ());
	}
	if (handler->do_export () != 0) {
		// The errors are read before finish is called, here as well as at the end of the method.
		const std::string why = status->has_errors () ? status->errors () : _ ("The export did not start.");
		status->finish (SORREL::ExportStatus::TRS_UI);
		return why;
	}

	Gtk::Dialog progress (_ ("Export"), true);
	if (Gtk::Window* top = current_toplevel ()) {
		progress.set_transient_for (*top);
	}
	progress.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	Gtk::Label what (targets.size () == 1 ? string_compose (_ ("Exporting to %1"), targets.front ().path)
					      : string_compose (_ ("Exporting %1 files"), targets.size ()));
	Gtk::ProgressBar bar;
	progress.get_vbox ()->set_spacing (6);
	progress.get_vbox ()->pack_start (what, false, false);
	progress.get_vbox ()->pack_start (bar, false, false);
	progress.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	progress.set_border_width (12);
	progress.show_all ();
	// Runs every 100 ms in the main loop that progress.run keeps going, and closes the dialog once
	// the export has ended. It holds references to locals of this method, so it must be
	// disconnected before they go away.
	sigc::connection poll = Glib::signal_timeout ().connect (
		[&] () {
			if (!status->running ()) {
				progress.response (Gtk::RESPONSE_OK);
				return false;
			}
			/* the handler ends an export whose engine went away; never outwait it */
			if (!engine->running () && !status->aborted ()) {
				status->add_error (_ ("The audio engine stopped during the export."));
				status->abort (true);
			}
			const double total = (double) status->total_samples_current_timespan;
			if (status->active_job == SORREL::ExportStatus::Normalizing) {
				bar.set_text (_ ("Normalizing"));
			}
			// The fraction has to stay within 0 and 1, and a total of 0 would divide by zero. With
			// 48000 of 96000 samples done the bar stands at 0.5.
			bar.set_fraction (total > 0 ? std::min (1.0, status->processed_samples_current_timespan / total)
						    : 0);
			return true;
		},
		100);
	const int response = progress.run ();
	poll.disconnect ();
	// Closing the window counts as a cancel too. If the export ended by itself just before the
	// click, running is false and the result is not taken for a cancel.
	const bool cancelled = response != Gtk::RESPONSE_OK && status->running ();
	if (cancelled) {
		status->abort ();
	}
	// The export must have come to rest before its errors are read and its status is finished.
	handler->wait ();
	std::string why;
	// Errors go before the cancel: an engine that stopped both adds an error and aborts, and the
	// user should learn the reason.
	if (status->has_errors ()) {
		why = status->errors ();
	} else if (cancelled || status->aborted ()) {
		why = _ ("cancelled");
	}
	status->finish (SORREL::ExportStatus::TRS_UI);
	return why;
}

// Builds one target per track, named after it, in folder; routes that are not tracks, such as
// buses, are left out. Without a session the list is empty.
std::vector<Editor::ExportTarget>
Editor::stem_targets (std::string const& folder) const
{
	std::vector<ExportTarget> v;
	if (!_session) {
		return v;
	}
	std::set<std::string> taken;
	for (auto const& r : *_session->get_routes ()) {
		if (!boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			continue;
		}
		/* two tracks may share a name once it is made fit for a file */
		const std::string base = SORREL::legalize_for_path (r->name ());
		std::string name = base;
		// insert fails for a name already taken, so each candidate is tested in turn. Tracks
		// "Vox", "Vox" and "Vox-2" give "Vox", "Vox-2" and "Vox-2-2", as the third finds its name
		// used by the second.
		for (int n = 2; !taken.insert (name).second; ++n) {
			name = string_compose ("%1-%2", base, n);
		}
		v.push_back (ExportTarget { Glib::build_filename (folder, name + ".wav"), audio_outputs (*r) });
	}
	return v;
}

// Asks for one file and exports the master's outputs over the session range. A cancel, in the
// chooser or during the export, ends it without a message.
void
Editor::export_audio ()
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<SORREL::Route> master = _session->master_out ();
	if (!master) {
		show_export_error (_ ("The session has no master bus to export from."));
		return;
	}
	const std::string path = choose_wav (current_toplevel (), _ ("Export to Audio File(s)"),
					     _session->export_path (), _session->name ());
	if (path.empty ()) {
		return;
	}
	const std::string why = export_session_range ({ ExportTarget { path, audio_outputs (*master) } });
	if (!why.empty () && why != _ ("cancelled")) {
		show_export_error (why);
	}
}

void
Editor::stem_export ()
{
	if (!_session) {
		return;
	}
	Gtk::FileChooserDialog chooser (_ ("Stem export"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	if (Gtk::Window* top = current_toplevel ()) {
		chooser.set_transient_for (*top);
	}
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (_ ("Export"), Gtk::RESPONSE_ACCEPT);
	chooser.set_current_folder (_session->export_path ());
	if (chooser.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	const std::string folder = chooser.get_filename ();
	// The chooser lives until the method returns, so it is hidden by hand to keep it from standing
	// behind the questions and the progress dialog.
	chooser.hide ();
	std::vector<ExportTarget> const targets = stem_targets (folder);
	if (targets.empty ()) {
		show_export_error (_ ("The session has no tracks to export."));
		return;
	}
	std::string there;
	for (ExportTarget const& t : targets) {
		std::error_code ec;
		// With ec the call does not throw; a path that cannot be examined counts as not there.
		if (std::filesystem::exists (t.path, ec)) {
			there += "\n" + Glib::path_get_basename (t.path);
		}
	}
	if (!there.empty ()) {
		SorrelMessageDialog ask (_ ("These files exist already. Replace them?"), false, Gtk::MESSAGE_QUESTION,
					 Gtk::BUTTONS_YES_NO, true);
		// Each name was added with a line break before it; substr drops the first one.
		ask.set_secondary_text (there.substr (1));
		// Any answer but yes gives up the whole export, not just the files that exist.
		if (ask.run () != Gtk::RESPONSE_YES) {
			return;
		}
	}
	const std::string why = export_session_range (targets);
	if (!why.empty () && why != _ ("cancelled")) {
		show_export_error (why);
	}
}

void
Editor::cleanup_regions ()
{
	if (!_session) {
		return;
	}
	SorrelWidgets::Choice ask (
		_ ("Remove unused regions"),
		_ ("Do you really want to remove unused regions?\n(This is destructive and cannot be undone)"),
		{ _ ("No, do nothing."), _ ("Yes, remove.") }, true);
	// 1 is the second choice, "Yes, remove."; any other result leaves the session untouched.
	if (ask.run () != 1) {
		return;
	}
	_session->cleanup_regions ();
}

/* the master's mix of [start, end) into a WAV file the user names */
void
Editor::export_mix_span (std::string const& title, SORREL::samplepos_t start, SORREL::samplepos_t end,
			 std::string const& range_id, std::string const& name)
{
	// _session is used without a test, so callers must have checked it, as export_selection and
	// export_range do.
	boost::shared_ptr<SORREL::Route> master = _session->master_out ();
	if (!master) {
		show_export_error (_ ("The session has no master bus to export from."));
		return;
	}
	const std::string path = choose_wav (current_toplevel (), title, _session->export_path (), name);
	if (path.empty ()) {
		return;
	}
	const std::string why =
		export_span ({ ExportTarget { path, audio_outputs (*master) } }, start, end, range_id, name);
	if (!why.empty () && why != _ ("cancelled")) {
		show_export_error (why);
	}
}

void
Editor::export_selection ()
{
	if (!_session || _selection->time.empty ()) {
		return;
	}
	/* the time selection holds its last sample */
	export_mix_span (_ ("Export Selection"), _selection->time.start (), _selection->time.end_sample () + 1,
			 "selection", _session->name ());
}

void
Editor::export_range ()
{
	if (!_session) {
		return;
	}
	bool is_start;
	// is_start is needed only for the call; the whole range is exported whichever of its two
	// markers was clicked.
	SORREL::Location* l = menu_location (is_start);
	if (!l) {
		Kiln::error << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
		return;
	}
	// A location without length is passed over silently. Its end goes on unchanged, with no sample
	// added as for the time selection.
	if (l->start () < l->end ()) {
		export_mix_span (_ ("Export Range"), l->start (), l->end (), l->id ().to_s (), l->name ());
	}
}
