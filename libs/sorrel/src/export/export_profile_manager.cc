#include "sorrel/export_profile_manager.h"

#include <algorithm>
#include <stdexcept>

#include <glib.h>

#include "kiln/xml++.h"
#include "sorrel/export_profile_store.h"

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

} // namespace

ExportProfileManager::ExportProfileManager (std::string const& folder)
	: _folder (folder)
	, _format_list (new FormatList)
{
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

} // namespace SORREL
