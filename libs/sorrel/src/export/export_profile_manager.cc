#include "sorrel/export_profile_manager.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include <glib.h>

#include <glibmm/miscutils.h>

#include "kiln/xml++.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

template <typename List>
List const&
checked (List const& l)
{
	if (l.empty ()) {
		throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
	}
	return l;
}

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
	fn.set_property ("label", file.include_label ? file.get_label () : std::string ());
	fn.set_property ("span-name", file.with_timespan_name);
	fn.set_property ("session-name", file.with_session_name);
	fn.set_property ("snapshot-name", file.with_snapshot_name);
	fn.set_property ("with-revision", file.with_revision);
	fn.set_property ("revision", file.revision);
	fn.set_property ("date-format", (int) file.date_format);
	fn.set_property ("time-format", (int) file.time_format);
}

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
	if (fn.get_property ("date-format", v) && v >= ExportFilename::D_None && v <= ExportFilename::D_BEShortY) {
		name.set_date_format ((ExportFilename::DateFormat) v);
	}
	if (fn.get_property ("time-format", v) && v >= ExportFilename::T_None && v <= ExportFilename::T_Delim) {
		name.set_time_format ((ExportFilename::TimeFormat) v);
	}
}

} // namespace

ExportProfileManager::ExportProfileManager (std::string const& folder, ExportType type)
	: _type (type)
	, _folder (folder)
	, _format_list (new FormatList)
{
}

ExportProfileManager::ExportProfileManager (Session& session, ExportType type)
	: _session (&session)
	, _type (type)
	, _folder (Glib::build_filename (user_config_directory (), "export"))
	, _format_list (new FormatList)
{
}

void
ExportProfileManager::load_profile ()
{
	load_format_profiles ();
	std::string errors = _errors;
	load_presets ();
	if (!_errors.empty ()) {
		errors += (errors.empty () ? "" : "\n") + _errors;
	}
	_errors = errors;

	if (_formats.empty () || _filenames.empty ()) {
		clear_outputs ();
		ExportFormatSpecPtr settings =
			_preset_hooks.new_settings ? _preset_hooks.new_settings () : ExportFormatSpecPtr ();
		ExportFilenamePtr name =
			_preset_hooks.new_filename ? _preset_hooks.new_filename () : ExportFilenamePtr ();
		if (!settings) {
			settings.reset (new ExportFormatSpecification);
		}
		if (!name) {
			name.reset (new ExportFilename (_session ? _session->export_path () : std::string ()));
		}
		add_format_state (settings);
		add_filename_state (name);
	}

	if (_channel_configs.empty ()) {
		ExportChannelConfigPtr config = add_channel_config ()->config;
		const bool mix = _type == SessionExport || _type == RangeMarkerExport || _type == TimeSelectionExport;
		boost::shared_ptr<Route> master = _session ? _session->master_out () : boost::shared_ptr<Route> ();
		boost::shared_ptr<IO> out = master ? master->output () : boost::shared_ptr<IO> ();
		for (uint32_t n = 0; mix && out && n < out->n_ports ().n_audio (); ++n) {
			boost::shared_ptr<PortExportChannel> c (new PortExportChannel);
			c->add_port (out->audio (n));
			config->register_channel (c);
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

void
ExportProfileManager::clear_outputs ()
{
	_formats.clear ();
	_filenames.clear ();
}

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
	_format_list->assign (stored.begin (), stored.end ());
	for (FormatStatePtr const& s : _formats) {
		if (s->format && std::find (stored.begin (), stored.end (), s->format) == stored.end ()) {
			s->format.reset ();
		}
	}
	ProfileListChanged ();
}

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
		return std::string ();
	}
	/* its settings, and so how the lists show it, may have changed */
	ProfileListChanged ();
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
	_presets.swap (now);
	if (_current_preset && std::find (_presets.begin (), _presets.end (), _current_preset) == _presets.end ()) {
		_current_preset.reset ();
	}
}

bool
ExportProfileManager::load_preset (ExportPresetPtr preset)
{
	if (!preset) {
		return false;
	}
	/* another window may have changed the folder since it was listed */
	load_presets ();
	if (std::find (_presets.begin (), _presets.end (), preset) == _presets.end () || !preset->state ()) {
		_current_preset = preset;
		return false;
	}
	_current_preset = preset;
	XMLNode const& state = *preset->state ();
	const bool outputs = restore_outputs (state);
	if (_preset_hooks.load) {
		_preset_hooks.load (state, outputs);
	}
	return true;
}

/* One output per Format node, paired with the Filename node of its place
 * (the last one where there are fewer); a preset without either keeps the
 * outputs there are. */
bool
ExportProfileManager::restore_outputs (XMLNode const& n)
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
		base = _filenames.front ()->filename;
	}
	const size_t count = std::max (formats.size (), names.size ());
	clear_outputs ();
	for (size_t i = 0; i < count; ++i) {
		FormatStatePtr state = add_format_state (_preset_hooks.new_settings ? _preset_hooks.new_settings ()
										    : ExportFormatSpecPtr ());
		std::string id;
		if (i < formats.size () && formats[i]->get_property ("profile", id)) {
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
			load_filename (*names[std::min (i, names.size () - 1)], *name);
		}
		add_filename_state (name);
	}
	return true;
}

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
	if (!gone) {
		_errors = why + _errors;
	}
}

} // namespace SORREL
