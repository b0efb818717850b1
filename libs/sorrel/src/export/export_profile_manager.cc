/*
 * Holds the choices of an export and turns them into files to write. The format and filename lists
 * run in parallel: entry n of both makes up output n, so code that changes one must change the
 * other alike. load_profile fills the lists from the profile folder, the session or defaults;
 * planned_files multiplies outputs, spans and channel files into paths; get_warnings judges that
 * plan, and prepare_for_export hands it to the export handler. Most calls that touch the disk
 * leave their messages in _errors, replacing the earlier ones.
 */
#include "sorrel/export_profile_manager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <glib.h>

#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/export_writer.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

// Passes the list through, but throws when it is empty, so that callers can rely on at least one
// entry.
template <typename List>
List const&
checked (List const& l)
{
	if (l.empty ()) {
		throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
	}
	return l;
}

// Refuses to take out the last entry, because the lists must not become empty through removal.
// False also means that the entry was not found.
template <typename List, typename Ptr>
bool
remove_from (List& l, Ptr const& p)
{
	auto i = std::find (l.begin (), l.end (), p);
	if (i == l.end () || l.size () < 2) {
		return false;
	}
	l.erase (i);
	return true;
}

// Copies by way of the XML form. get_state hands over a node that the caller must delete.
void
copy_state (ExportFormatSpecification const& from, ExportFormatSpecification& to)
{
	XMLNode& state = from.get_state ();
	to.set_state (state);
	delete &state;
}

void
save_filename (ExportFilename const& file, XMLNode& fn)
{
	fn.set_property ("folder", file.get_folder ());
	// A label that is switched off is written as an empty string; load_filename reads that back as
	// include_label false, so the hidden label's text is not kept.
	fn.set_property ("label", file.include_label ? file.get_label () : std::string ());
	fn.set_property ("span-name", file.with_timespan_name);
	fn.set_property ("session-name", file.with_session_name);
	fn.set_property ("snapshot-name", file.with_snapshot_name);
	fn.set_property ("with-revision", file.with_revision);
	fn.set_property ("revision", file.revision);
	fn.set_property ("date-format", (int) file.date_format);
	fn.set_property ("time-format", (int) file.time_format);
}

// A property that is absent leaves the name's present value alone, so the caller's defaults show
// through an incomplete node.
void
load_filename (XMLNode const& fn, ExportFilename& name)
{
	std::string str;
	bool yn = false;
	int v = 0;
	uint32_t rev = 0;
	if (fn.get_property ("folder", str)) {
		name.set_folder (str);
	}
	if (fn.get_property ("label", str)) {
		name.set_label (str);
		name.include_label = !str.empty ();
	}
	if (fn.get_property ("span-name", yn)) {
		name.with_timespan_name = yn;
	}
	if (fn.get_property ("session-name", yn)) {
		name.with_session_name = yn;
	}
	if (fn.get_property ("snapshot-name", yn)) {
		name.with_snapshot_name = yn;
	}
	if (fn.get_property ("with-revision", yn)) {
		name.with_revision = yn;
	}
	if (fn.get_property ("revision", rev)) {
		name.revision = rev;
	}
	// The number comes from a file, so it is checked against the first and last enumerator before
	// the cast; one out of range is ignored.
	if (fn.get_property ("date-format", v) && v >= ExportFilename::D_None && v <= ExportFilename::D_BEShortY) {
		name.set_date_format ((ExportFilename::DateFormat) v);
	}
	if (fn.get_property ("time-format", v) && v >= ExportFilename::T_None && v <= ExportFilename::T_Delim) {
		name.set_time_format ((ExportFilename::TimeFormat) v);
	}
}

bool
lossy (ExportFormatBase::FormatId id)
{
	return id == ExportFormatBase::F_Ogg || id == ExportFormatBase::F_MP3;
}

std::string
format_name (ExportFormatBase::FormatId id)
{
	switch (id) {
	case ExportFormatBase::F_WAV:
		return "WAV";
	case ExportFormatBase::F_AIFF:
		return "AIFF";
	case ExportFormatBase::F_FLAC:
		return "FLAC";
	case ExportFormatBase::F_Ogg:
		return "Ogg Vorbis";
	case ExportFormatBase::F_MP3:
		return "MP3";
	default:
		return "Unknown";
	}
}

std::string
sample_format_name (ExportFormatBase::SampleFormat sf)
{
	switch (sf) {
	case ExportFormatBase::SF_8:
		return "8-bit integer";
	case ExportFormatBase::SF_16:
		return "16-bit integer";
	case ExportFormatBase::SF_24:
		return "24-bit integer";
	case ExportFormatBase::SF_32:
		return "32-bit integer";
	case ExportFormatBase::SF_U8:
		return "8-bit unsigned";
	case ExportFormatBase::SF_Float:
		return "32-bit float";
	case ExportFormatBase::SF_Double:
		return "64-bit float";
	default:
		return "unknown";
	}
}

/* what the writer cannot do with these settings */
void
format_errors (ExportFormatSpecification const& f, uint32_t session_rate, std::list<std::string>& errors)
{
	const ExportFormatBase::FormatId id = f.format_id ();
	const ExportFormatBase::SampleFormat sf = f.sample_format ();
	// The lossy formats skip this test, as their sample format setting is not held against the
	// writer's table.
	if (!lossy (id) && !ExportWriter::format_supported (id, sf)) {
		errors.push_back (
			string_compose ("%1 files cannot hold %2 samples.", format_name (id), sample_format_name (sf)));
	}
	// Dither needs a 16- or 24-bit target: with dither on, a 16-bit FLAC passes, while a float WAV
	// or any Ogg file gives the error.
	const bool whole_samples = !lossy (id) && (sf == ExportFormatBase::SF_16 || sf == ExportFormatBase::SF_24);
	if (f.dither_type () != ExportFormatBase::D_None && !whole_samples) {
		errors.push_back ("Dithering is for 16- and 24-bit files only.");
	}
	// A rate of 0 in the format means the session's rate. Without a session that is 0 too, and the
	// MP3 limit then finds nothing to object to.
	const uint32_t rate = f.sample_rate () ? f.sample_rate () : session_rate;
	if (id == ExportFormatBase::F_MP3 && rate > 48000) {
		errors.push_back ("MP3 files hold sample rates up to 48 kHz.");
	}
}

// One inner list per channel. The ports are held weakly, so a plan does not keep a port alive.
typedef std::vector<std::vector<boost::weak_ptr<AudioPort>>> PortLists;

/* the ports of each channel; a configuration of port channels without a
 * single port would export silence only, and counts as nothing chosen */
bool
port_lists (ExportChannelConfiguration const& c, PortLists& lists)
{
	bool any = false;
	for (ExportChannelPtr const& ch : c.get_channels ()) {
		// Each channel gets a slot, even one that has no ports, so a channel's number stays the
		// same and a silent channel keeps its place in the file.
		lists.emplace_back ();
		if (PortExportChannel const* p = dynamic_cast<PortExportChannel const*> (ch.get ())) {
			lists.back ().assign (p->get_ports ().begin (), p->get_ports ().end ());
			any = any || !p->get_ports ().empty ();
		}
	}
	return any;
}

/* Channels of their own for one file: one export's state never meets
 * another's, and the pages may change theirs while it runs. */
ExportChannelConfigPtr
file_channels (PortLists const& lists, std::vector<ExportChannelPtr> const& own)
{
	ExportChannelConfigPtr c (new ExportChannelConfiguration);
	// These channels are shared as they are; just the port channels below are built anew from
	// their port lists.
	for (ExportChannelPtr const& ch : own) {
		c->register_channel (ch);
	}
	for (auto const& ports : lists) {
		boost::shared_ptr<PortExportChannel> p (new PortExportChannel);
		for (auto const& port : ports) {
			p->add_port (port);
		}
		c->register_channel (p);
	}
	return c;
}

/* The files of one span: a name to add to the output's and the file's
 * own channels. A configuration without a channel adds none. */
struct ChannelFile {
	// Empty when the output's own name is enough, as for an unsplit configuration outside a stem
	// export.
	std::string name;
	ExportChannelConfigPtr channels;
};

// Gives one entry per configuration, or one per channel when it is split. From here on a
// configuration uses either lists or own, not both.
std::vector<ChannelFile>
channel_files (ExportProfileManager::ChannelConfigStateList const& configs, bool stems)
{
	std::vector<ChannelFile> files;
	for (auto const& state : configs) {
		PortLists lists;
		std::vector<ExportChannelPtr> own;
		// When no port is found, lists may still hold empty slots, one per channel, which is why
		// it is cleared before own is filled.
		if (!port_lists (*state->config, lists)) {
			/* channels that read no port (a region's, a track's own) */
			lists.clear ();
			for (ExportChannelPtr const& ch : state->config->get_channels ()) {
				if (!dynamic_cast<PortExportChannel const*> (ch.get ())) {
					own.push_back (ch);
				}
			}
			if (own.empty ()) {
				continue;
			}
		}
		// Stem exports put the configuration's name into the file name; the other types leave it
		// out.
		const std::string config_name = stems ? state->config->name () : std::string ();
		if (!state->config->get_split ()) {
			files.push_back ({ config_name, file_channels (lists, own) });
			continue;
		}
		/* one mono file per channel, numbered from 1 */
		const size_t n = own.empty () ? lists.size () : own.size ();
		for (size_t k = 0; k < n; ++k) {
			const std::string num = std::to_string (k + 1);
			// A split stem Drums with two channels gives Drums_1 and Drums_2; in the other export
			// types the same channels are just 1 and 2.
			files.push_back (
				{ config_name.empty () ? num : config_name + "_" + num,
				  own.empty () ? file_channels ({ lists[k] }, {}) : file_channels ({}, { own[k] }) });
		}
	}
	return files;
}

} // namespace

ExportProfileManager::ExportProfileManager (std::string const& folder, ExportType type)
	: _type (type)
	, _folder (folder)
	, _format_list (new FormatList)
{
}

// With a session, the profiles are kept in the export folder below the user's configuration
// directory.
ExportProfileManager::ExportProfileManager (Session& session, ExportType type)
	: _session (&session)
	, _type (type)
	, _folder (Glib::build_filename (user_config_directory (), "export"))
	, _format_list (new FormatList)
{
}

// Fills what is still empty and leaves lists that already have entries alone, apart from an
// incomplete set of outputs. The format profiles must be loaded before the outputs are restored,
// because restore_outputs looks up profile ids in _format_list.
void
ExportProfileManager::load_profile ()
{
	load_format_profiles ();
	// load_presets replaces _errors, so the messages of the first step are set aside and joined
	// with the second's.
	std::string errors = _errors;
	load_presets ();
	if (!_errors.empty ()) {
		errors += (errors.empty () ? "" : "\n") + _errors;
	}
	_errors = errors;

	if (_formats.empty () && _filenames.empty ()) {
		if (XMLNode const* kept = remembered_outputs ()) {
			restore_outputs (*kept, true);
		}
	}
	// Formats without filenames, or the reverse, cannot be paired, so both lists are cleared and
	// one default output is made.
	if (_formats.empty () || _filenames.empty ()) {
		clear_outputs ();
		ExportFormatSpecPtr settings =
			_preset_hooks.new_settings ? _preset_hooks.new_settings () : ExportFormatSpecPtr ();
		ExportFilenamePtr name =
			_preset_hooks.new_filename ? _preset_hooks.new_filename () : ExportFilenamePtr ();
		// A hook may be unset or may return null; both cases end in plain defaults.
		if (!settings) {
			settings.reset (new ExportFormatSpecification);
		}
		if (!name) {
			name.reset (new ExportFilename (_session ? _session->export_path () : std::string ()));
		}
		add_format_state (settings);
		add_filename_state (name);
	}

	if (_timespans.empty ()) {
		add_timespan_state ();
	}

	if (_channel_configs.empty ()) {
		ExportChannelConfigPtr config = add_channel_config ()->config;
		// These three types start with the master bus: a master output with two audio ports gives
		// a configuration of two channels with one port each. The other types begin with a
		// configuration that has no channels yet.
		const bool mix = _type == SessionExport || _type == RangeMarkerExport || _type == TimeSelectionExport;
		boost::shared_ptr<Route> master =
			_session ? _session->routes ().master_out () : boost::shared_ptr<Route> ();
		boost::shared_ptr<IO> out = master ? master->output () : boost::shared_ptr<IO> ();
		for (uint32_t n = 0; mix && out && n < out->n_ports ().n_audio (); ++n) {
			boost::shared_ptr<PortExportChannel> c (new PortExportChannel);
			c->add_port (out->audio (n));
			config->register_channel (c);
		}
	}
}

ExportProfileManager::TimespanStateList const&
ExportProfileManager::get_timespans () const
{
	return checked (_timespans);
}

// Lists each file the export would write, without touching the disk. Two outputs, three spans and
// two channel files make 12 entries. The list is empty if there is no span or no channel file.
std::vector<ExportProfileManager::PlannedFile>
ExportProfileManager::planned_files () const
{
	std::vector<PlannedFile> v;
	std::vector<ExportTimespanPtr> spans;
	for (TimespanStatePtr const& t : _timespans) {
		spans.insert (spans.end (), t->timespans->begin (), t->timespans->end ());
	}

	std::vector<ChannelFile> const files = channel_files (_channel_configs, _type == StemsExport);
	if (spans.empty () || files.empty ()) {
		return v;
	}

	/* each output writes every file of every span, in its own format */
	auto fs = _formats.begin ();
	auto ns = _filenames.begin ();
	// Both iterators advance together, so an entry without a partner in the other list is passed
	// over.
	for (; fs != _formats.end () && ns != _filenames.end (); ++fs, ++ns) {
		/* the files of several spans need the span's name to be told apart */
		ExportFilename name (*(*ns)->filename);
		// Changed in the local copy, so the user's own filename settings stay as they are.
		if (spans.size () > 1) {
			name.with_timespan_name = true;
		}
		const std::string extension = (*fs)->settings->extension ();
		for (ExportTimespanPtr const& span : spans) {
			name.set_timespan (span);
			const std::string base = name.get_basename ();
			for (ChannelFile const& f : files) {
				std::string file = base;
				// A base of mix and the channel name 1 give mix_1. With an empty base the channel
				// name stands alone, without the underscore.
				if (!f.name.empty ()) {
					file += (file.empty () ? "" : "_") + f.name;
				}
				// With neither a base nor a channel name the file would consist of an extension
				// alone.
				if (file.empty ()) {
					file = "export";
				}
				PlannedFile p;
				p.timespan = span;
				p.channels = f.channels;
				p.format = *fs;
				p.filename = *ns;
				p.path = Glib::build_filename (name.get_folder (),
							       legalize_for_path (file) + "." + extension);
				v.push_back (p);
			}
		}
	}
	return v;
}

// Separates what stops the export (errors) from files that already exist (conflicting_filenames),
// which are just listed. It works on empty lists too and reports them as errors instead of
// throwing.
ExportProfileManager::WarningsPtr
ExportProfileManager::get_warnings () const
{
	WarningsPtr w (new Warnings);
	std::list<std::string> errors;
	const uint32_t rate = _session ? _session->nominal_sample_rate () : 0;
	// A set, so that a folder used by several outputs is looked up once.
	std::set<std::string> folders;
	for (FormatStatePtr const& f : _formats) {
		format_errors (*f->settings, rate, errors);
	}
	for (FilenameStatePtr const& n : _filenames) {
		folders.insert (n->filename->get_folder ());
	}
	// The calls that take an error code report a failed lookup as false instead of throwing.
	std::error_code ec;
	for (std::string const& folder : folders) {
		if (folder.empty () || !std::filesystem::is_directory (folder, ec)) {
			errors.push_back (string_compose ("The folder \"%1\" does not exist.", folder));
		}
	}
	bool spans = false;
	for (TimespanStatePtr const& t : _timespans) {
		spans = spans || !t->timespans->empty ();
	}
	if (!spans) {
		errors.push_back ("No time span is chosen.");
	}
	std::vector<PlannedFile> const files = planned_files ();
	if (_formats.empty () || _filenames.empty ()) {
		errors.push_back ("No format is chosen.");
	} else if (channel_files (_channel_configs, _type == StemsExport).empty ()) {
		errors.push_back (_type == StemsExport ? "No track is chosen." : "No channel is chosen.");
	}
	std::set<std::string> paths;
	for (PlannedFile const& p : files) {
		// insert tells whether the path is new. A path planned twice is an error, and just its
		// first appearance is tested for a file on disk.
		if (!paths.insert (p.path).second) {
			errors.push_back (string_compose ("Two files would be named %1.", p.path));
		} else if (std::filesystem::exists (p.path, ec)) {
			w->conflicting_filenames.push_back (p.path);
		}
	}
	/* a fault two outputs share is told once */
	std::set<std::string> told;
	for (std::string const& e : errors) {
		if (told.insert (e).second) {
			w->errors.push_back (e);
		}
	}
	return w;
}

// Sets the handler up from the current plan, or throws with a message for the user. The checks
// come before the first format is added, and only the first error is passed on.
void
ExportProfileManager::prepare_for_export ()
{
	if (!_session) {
		throw std::runtime_error ("There is no session to export.");
	}
	ExportHandlerPtr handler = get_export_handler (*_session);
	handler->reset ();
	/* lists nobody set up are the caller's fault, told as such */
	get_formats ();
	get_filenames ();
	get_timespans ();
	WarningsPtr const w = get_warnings ();
	if (!w->errors.empty ()) {
		throw std::runtime_error (w->errors.front ());
	}

	/* each output's format as its page set it */
	std::map<FormatStatePtr, ExportFormatSpecPtr> formats;
	for (FormatStatePtr const& state : get_formats ()) {
		ExportFormatSpecPtr format = handler->add_format ();
		*format = *state->settings;
		// Broadcast information belongs to WAV files; left on for another format, it would make
		// the loop below build a BroadcastInfo for it.
		if (format->format_id () != ExportFormatBase::F_WAV) {
			format->set_broadcast_info (false);
		}
		formats[state] = format;
	}
	/* a span renders once for all of its files */
	std::map<ExportTimespanPtr, ExportTimespanPtr> spans;
	for (PlannedFile const& p : planned_files ()) {
		// The lookup creates a null entry on first use, and the reference lets the new span be
		// stored in the map. Later files of the same span find it filled.
		ExportTimespanPtr& span = spans[p.timespan];
		if (!span) {
			span = handler->add_timespan ();
			span->set_range (p.timespan->get_start (), p.timespan->get_end ());
			span->set_range_id (p.timespan->range_id ());
			span->set_name (p.timespan->name ());
			span->set_realtime (p.timespan->realtime ());
		}
		const std::string extension = p.format->settings->extension ();
		std::string base = Glib::path_get_basename (p.path);
		// Cuts the extension and its dot: mix.wav has 7 characters, less 3 and 1 leaves mix. This
		// relies on planned_files ending each path in a dot and this same extension.
		base.resize (base.size () - extension.size () - 1);
		ExportFilenamePtr name = handler->add_filename ();
		name->set_folder (Glib::path_get_dirname (p.path));
		// The finished base name goes in as the label, so the span, channel and number parts
		// worked out in the plan are kept.
		name->set_label (base);
		name->include_label = true;
		/* a Broadcast Wave file tells where on the timeline it starts */
		BroadcastInfoPtr bwf;
		if (formats[p.format]->has_broadcast_info ()) {
			bwf.reset (new BroadcastInfo);
			bwf->set_from_session (*_session, span->get_start ());
		}
		if (!handler->add_export_config (span, p.channels, formats[p.format], name, bwf)) {
			// Earlier files may already be registered, so the handler is reset before the error
			// goes out.
			handler->reset ();
			throw std::runtime_error (string_compose ("The export of %1 could not be set up.", p.path));
		}
	}
}

ExportProfileManager::FormatStateList const&
ExportProfileManager::get_formats () const
{
	return checked (_formats);
}

ExportProfileManager::FilenameStateList const&
ExportProfileManager::get_filenames () const
{
	return checked (_filenames);
}

ExportProfileManager::FormatStatePtr
ExportProfileManager::add_format_state (ExportFormatSpecPtr settings)
{
	if (!settings) {
		settings.reset (new ExportFormatSpecification);
	}
	// The states share the one _format_list object, so a change to its contents reaches them
	// without being passed on.
	FormatStatePtr s (new FormatState (_format_list, settings));
	_formats.push_back (s);
	return s;
}

ExportProfileManager::FilenameStatePtr
ExportProfileManager::add_filename_state (ExportFilenamePtr f)
{
	FilenameStatePtr s (new FilenameState (f));
	_filenames.push_back (s);
	return s;
}

// Empties both lists together, which keeps outputs paired.
void
ExportProfileManager::clear_outputs ()
{
	_formats.clear ();
	_filenames.clear ();
}

// The settings are copied, so the two outputs can be edited apart, while the chosen profile is the
// same shared object. The copy goes to the end; duplicate_filename_state does likewise, so calling
// both for one output keeps the pair aligned.
ExportProfileManager::FormatStatePtr
ExportProfileManager::duplicate_format_state (FormatStatePtr state)
{
	FormatStatePtr s (
		new FormatState (_format_list, ExportFormatSpecPtr (new ExportFormatSpecification (*state->settings))));
	s->format = state->format;
	_formats.push_back (s);
	return s;
}

ExportProfileManager::FilenameStatePtr
ExportProfileManager::duplicate_filename_state (FilenameStatePtr state)
{
	return add_filename_state (ExportFilenamePtr (new ExportFilename (*state->filename)));
}

// The caller has to remove the matching filename state as well, or the later outputs pair up
// wrongly.
bool
ExportProfileManager::remove_format_state (FormatStatePtr state)
{
	return remove_from (_formats, state);
}

bool
ExportProfileManager::remove_filename_state (FilenameStatePtr state)
{
	return remove_from (_filenames, state);
}

void
ExportProfileManager::load_format_profiles ()
{
	ExportProfileStore store (_folder);
	std::vector<ExportFormatSpecPtr> stored = store.load_formats ();
	_errors = store.errors ();
	// Assigned in place instead of replaced, because the format states hold a pointer to this
	// list.
	_format_list->assign (stored.begin (), stored.end ());
	for (FormatStatePtr const& s : _formats) {
		// Drops a chosen profile that is no longer among the listed objects, so that no state
		// points outside the list.
		if (s->format && std::find (stored.begin (), stored.end (), s->format) == stored.end ()) {
			s->format.reset ();
		}
	}
	ProfileListChanged ();
}

// Returns the path of the saved file, or an empty string on failure with the reason in _errors. A
// null format also gives an empty string, but no message.
std::string
ExportProfileManager::save_format_to_disk (ExportFormatSpecPtr format)
{
	_errors.clear ();
	if (!format) {
		return std::string ();
	}
	ExportProfileStore store (_folder);
	if (!store.save_format (*format)) {
		_errors = store.errors ();
		Kiln::error << string_compose ("The export format \"%1\" was not saved: %2", format->name (), _errors)
			    << endmsg;
		return std::string ();
	}
	/* its settings, and so how the lists show it, may have changed */
	ProfileListChanged ();
	// Must match the way the store builds its file names: folder, id, suffix.
	return _folder + "/" + format->id () + ExportProfileStore::format_suffix;
}

void
ExportProfileManager::remove_format_profile (ExportFormatSpecPtr format)
{
	_errors.clear ();
	if (!format) {
		return;
	}
	ExportProfileStore store (_folder);
	for (ExportFormatSpecPtr const& stored : store.load_formats ()) {
		// The store is asked to remove just what it has on file, so a new format that was never
		// saved leaves the list without an error.
		if (stored->id () == format->id () && !store.remove_format (format->id ())) {
			_errors = store.errors ();
		}
	}
	_format_list->remove (format);
	for (FormatStatePtr const& s : _formats) {
		if (s->format == format) {
			s->format.reset ();
		}
	}
	ProfileListChanged ();
}

// Reads the saved settings into the same object, so whoever holds the pointer sees them. A format
// without a saved copy stays as it is.
void
ExportProfileManager::revert_format_profile (ExportFormatSpecPtr format)
{
	if (!format) {
		return;
	}
	ExportProfileStore store (_folder);
	for (ExportFormatSpecPtr const& stored : store.load_formats ()) {
		if (stored->id () == format->id ()) {
			copy_state (*stored, *format);
		}
	}
	_errors = store.errors ();
}

// Makes a listed format that is not on disk until save_format_to_disk is called. The id and name
// are set after the copy, so that they replace any that came with the original's state.
ExportFormatSpecPtr
ExportProfileManager::get_new_format (ExportFormatSpecPtr original)
{
	ExportFormatSpecPtr f (new ExportFormatSpecification);
	if (original) {
		copy_state (*original, *f);
	}
	/* an id of its own, never a path: the store names the file after it */
	gchar* id = g_uuid_string_random ();
	f->set_id (id);
	g_free (id);
	f->set_name ("New Format");
	_format_list->push_back (f);
	ProfileListChanged ();
	return f;
}

void
ExportProfileManager::load_presets ()
{
	ExportProfileStore store (_folder);
	PresetList now;
	for (auto const& n : store.load_presets ()) {
		std::string id, name;
		// A preset without an id or a name cannot be matched or shown, so it is passed over.
		if (!n->get_property ("id", id) || !n->get_property ("name", name)) {
			continue;
		}
		/* the listed preset of that id, so that a preset stays one object */
		ExportPresetPtr p;
		for (ExportPresetPtr const& old : _presets) {
			if (old->id () == id) {
				p = old;
			}
		}
		if (!p) {
			p.reset (new ExportPreset (id, name));
		}
		p->set_name (name);
		p->set_state (n);
		now.push_back (p);
	}
	_errors = store.errors ();
	// Presets whose file has gone drop out with the old list, and the current preset is let go if
	// it was one of them.
	_presets.swap (now);
	if (_current_preset && std::find (_presets.begin (), _presets.end (), _current_preset) == _presets.end ()) {
		_current_preset.reset ();
	}
}

// Applies the preset's outputs first and then lets the hook load the rest. The pointer can still
// be found after the reload because load_presets reuses the object of each id.
bool
ExportProfileManager::load_preset (ExportPresetPtr preset)
{
	if (!preset) {
		return false;
	}
	/* another window may have changed the folder since it was listed */
	load_presets ();
	if (std::find (_presets.begin (), _presets.end (), preset) == _presets.end () || !preset->state ()) {
		// A preset without a stored state still becomes the current one, so save_preset will write
		// under its id; false tells that nothing was loaded.
		_current_preset = preset;
		return false;
	}
	_current_preset = preset;
	XMLNode const& state = *preset->state ();
	// Tells the hook whether the outputs were rebuilt or are still those from before.
	const bool outputs = restore_outputs (state);
	if (_preset_hooks.load) {
		_preset_hooks.load (state, outputs);
	}
	return true;
}

/* One output per Format node, paired with the Filename node of its place
 * (the last one where there are fewer); a preset without either keeps the
 * outputs there are. */
namespace {
char const remembered_node[] = "ExportOutputs";
}

// Finds the node kept for this export type, as each type remembers its own outputs. The result
// belongs to the session's XML and must not be deleted; null means nothing is remembered.
XMLNode*
ExportProfileManager::remembered_outputs () const
{
	XMLNode* all = _session ? _session->extra_xml (remembered_node) : nullptr;
	if (!all) {
		return nullptr;
	}
	for (XMLNode* c : all->children ()) {
		// Starts at -1 so that it holds no type unless the property is read.
		int type = -1;
		if (c->name () == "Outputs" && c->get_property ("type", type) && type == (int) _type) {
			return c;
		}
	}
	return nullptr;
}

void
ExportProfileManager::remember_outputs () const
{
	if (!_session) {
		return;
	}
	XMLNode* all = _session->extra_xml (remembered_node, true);
	// The earlier node of this type goes first, so there is one per type and remembered_outputs
	// cannot find a stale one.
	all->remove_node_and_delete ("Outputs", "type", std::to_string ((int) _type));
	XMLNode* n = all->add_child ("Outputs");
	n->set_property ("type", (int) _type);
	for (FormatStatePtr const& f : _formats) {
		XMLNode* c = n->add_child ("Format");
		if (f->format) {
			c->set_property ("profile", f->format->id ());
		}
		if (f->settings) {
			XMLNode& settings = f->settings->get_state ();
			// The tree takes over the node that get_state made, so it is not deleted here as it is
			// in copy_state.
			c->add_child_nocopy (settings);
		}
	}
	for (FilenameStatePtr const& f : _filenames) {
		save_filename (*f->filename, *n->add_child ("Filename"));
	}
}

// With remembered true, the node comes from the session and carries full settings besides the
// profile ids. False is returned before anything is changed if the node describes no output.
bool
ExportProfileManager::restore_outputs (XMLNode const& n, bool remembered)
{
	std::vector<XMLNode const*> formats, names;
	for (XMLNode const* c : n.children ()) {
		if (c->name () == "Format") {
			formats.push_back (c);
		} else if (c->name () == "Filename") {
			names.push_back (c);
		}
	}
	if (formats.empty () && names.empty ()) {
		return false;
	}
	ExportFilenamePtr base;
	if (!_filenames.empty ()) {
		// Taken before clear_outputs; the shared pointer keeps this filename alive as the pattern
		// for the new ones.
		base = _filenames.front ()->filename;
	}
	// The longer list decides. Three formats and one name give three outputs with the same name
	// settings; one format and two names give a second output with default settings.
	const size_t count = std::max (formats.size (), names.size ());
	clear_outputs ();
	for (size_t i = 0; i < count; ++i) {
		FormatStatePtr state = add_format_state (_preset_hooks.new_settings ? _preset_hooks.new_settings ()
										    : ExportFormatSpecPtr ());
		if (remembered && i < formats.size ()) {
			if (XMLNode const* settings = formats[i]->child ("ExportFormatSpecification")) {
				ExportFormatSpecPtr kept (new ExportFormatSpecification);
				// Settings that are refused are dropped, and the output keeps the defaults it was
				// made with.
				if (kept->set_state (*settings) == 0) {
					state->settings = kept;
				}
			}
		}
		std::string id;
		if (i < formats.size () && formats[i]->get_property ("profile", id)) {
			// Sets just the link to the chosen profile; state->settings is not touched. An id that
			// is not in the list changes nothing.
			for (ExportFormatSpecPtr const& f : *_format_list) {
				if (f->id () == id) {
					state->format = f;
				}
			}
		}
		ExportFilenamePtr name;
		if (_preset_hooks.new_filename) {
			name = _preset_hooks.new_filename ();
		} else {
			name.reset (base ? new ExportFilename (*base) : new ExportFilename (std::string ()));
		}
		if (!names.empty ()) {
			/* a remembered name keeps this window's label for a region:
			 * the region's name, not the last region's */
			std::string const label = name->get_label ();
			load_filename (*names[std::min (i, names.size () - 1)], *name);
			if (remembered && _type == SingleRegionExport) {
				name->set_label (label);
			}
		}
		add_filename_state (name);
	}
	return true;
}

// Builds a node that the caller owns. Unlike remember_outputs it writes a format as its profile id
// alone, without the settings; the save hook can add more.
XMLNode*
ExportProfileManager::preset_state (std::string const& id, std::string const& name) const
{
	XMLNode* n = new XMLNode ("ExportPreset");
	n->set_property ("id", id);
	n->set_property ("name", name);
	for (FormatStatePtr const& f : _formats) {
		XMLNode* c = n->add_child ("Format");
		if (f->format) {
			c->set_property ("profile", f->format->id ());
		}
	}
	for (FilenameStatePtr const& f : _filenames) {
		save_filename (*f->filename, *n->add_child ("Filename"));
	}
	if (_preset_hooks.save) {
		_preset_hooks.save (*n);
	}
	return n;
}

// Saves and then reads the folder again, so that the listed preset carries what was written. On
// failure the result is null, and the current preset and the list stay as they were.
ExportPresetPtr
ExportProfileManager::write_preset (std::string const& id, std::string const& name)
{
	std::unique_ptr<XMLNode> state (preset_state (id, name));
	ExportProfileStore store (_folder);
	if (!store.save_preset (*state)) {
		_errors = store.errors ();
		return ExportPresetPtr ();
	}
	load_presets ();
	for (ExportPresetPtr const& p : _presets) {
		if (p->id () == id) {
			_current_preset = p;
		}
	}
	return _current_preset;
}

ExportPresetPtr
ExportProfileManager::new_preset (std::string const& name)
{
	/* an id of its own, never a path: the store names the file after it */
	gchar* u = g_uuid_string_random ();
	std::string const id = u;
	g_free (u);
	return write_preset (id, name);
}

// Overwrites the current preset under its id, which also serves to rename it, as the file is named
// after the id. With no current preset a new one is made.
ExportPresetPtr
ExportProfileManager::save_preset (std::string const& name)
{
	if (!_current_preset) {
		return new_preset (name);
	}
	return write_preset (_current_preset->id (), name);
}

void
ExportProfileManager::remove_preset ()
{
	_errors.clear ();
	if (!_current_preset) {
		return;
	}
	ExportProfileStore store (_folder);
	const bool gone = store.remove_preset (_current_preset->id ());
	std::string const why = store.errors ();
	_current_preset.reset ();
	load_presets ();
	// load_presets has just replaced _errors, so the reason for the failed removal is put in front
	// afterwards.
	if (!gone) {
		_errors = why + _errors;
	}
}

} // namespace SORREL
