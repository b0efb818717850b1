/*
 * Loads and saves a settings file, taking care that a damaged one is not overwritten before its
 * text has been put aside. load_state parses the file and hands its root to set_state; when
 * parsing fails, salvage takes over. The two directions are tied by _not_saved_over, the path that
 * save_state refuses to write. Variables announced with add_variable are the ones that
 * get_variables writes and set_variables reads.
 */
#include "sorrel/configuration_file.h"

#include <glib/gstdio.h>

#include <kiln/compose.h>
#include <kiln/configuration_variable.h>
#include <kiln/enumwriter.h>
#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

namespace SORREL {

int
ConfigurationFile::load_state ()
{
	return load_state (file_path ());
}

int
ConfigurationFile::load_state (std::string const& path)
{
	if (path.empty () || !g_file_test (path.c_str (), G_FILE_TEST_EXISTS)) {
		return 0; /* nothing saved yet: the defaults stand */
	}
	// Each attempt on an existing file starts afresh, so loading it successfully after a repair
	// also lifts the ban on saving.
	_load_problem.clear ();
	_not_saved_over.clear ();
	XMLTree tree;
	if (!tree.read (path)) {
		salvage (path, tree.error_message ());
		return -1;
	}
	XMLNode const* root = tree.root ();
	// Preset to the current version, for a root that does not state one.
	int version = Kiln::Stateful::current_state_version;
	root->get_property ("version", version);
	// The file is sound XML but its content was refused. Nothing is salvaged or copied here; the
	// file is protected by barring saves to it.
	if (set_state (*root, version) != 0) {
		_load_problem =
			string_compose ("%1 is not a %2 file: it is left as it is, and the settings are not saved "
					"over it",
					path, file_description ());
		_not_saved_over = path;
		Kiln::error << _load_problem << endmsg;
		return -1;
	}
	return 0;
}

void
ConfigurationFile::salvage (std::string const& path, std::string const& damage)
{
	std::string const cannot =
		string_compose ("Cannot read the %1 file \"%2\": %3", file_description (), path, damage);
	/* a FIFO or a device has nothing to salvage and is not saved over */
	std::string text, why;
	if (!Kiln::read_regular_file (path, text, why)) {
		_load_problem = cannot;
		_not_saved_over = path;
		Kiln::error << cannot << endmsg;
		return;
	}
	XMLTree tree;
	bool salvaged = false;
	if (tree.read_salvaging (path) && tree.root ()) {
		int version = Kiln::Stateful::current_state_version;
		tree.root ()->get_property ("version", version);
		// The settings are applied before the copy is attempted, so those that could be read stay
		// in use even if the copy fails.
		salvaged = set_state (*tree.root (), version) == 0;
	}
	/* the next save replaces the file: its text is kept first */
	std::string const aside = Kiln::keep_damaged_copy (path, text);
	// Without a copy the file is the last trace of the old settings, so saving over it is barred.
	// In the two cases below the text exists elsewhere and the next save may replace the file.
	if (aside.empty ()) {
		_load_problem = cannot + ". It could not be copied aside, and the settings are not saved over it";
		_not_saved_over = path;
	} else if (salvaged) {
		_load_problem =
			string_compose ("%1. It was kept as \"%2\"; the settings that could be read from it are "
					"used and replace it at the next save",
					cannot, aside);
	} else {
		_load_problem =
			string_compose ("%1. It was kept as \"%2\"; none of its settings could be read", cannot, aside);
	}
	Kiln::error << _load_problem << endmsg;
}

int
ConfigurationFile::save_state ()
{
	return save_state (file_path ());
}

int
ConfigurationFile::save_state (std::string const& path)
{
	if (path.empty ()) {
		Kiln::error << string_compose ("No folder to save the %1 file in", file_description ()) << endmsg;
		return -1;
	}
	// Just this path is barred; the settings can still be saved under another one.
	if (path == _not_saved_over) {
		Kiln::error << string_compose ("The %1 file was not saved: \"%2\" could not be read, nor kept aside",
					       file_description (), path)
			    << endmsg;
		return -1;
	}
	XMLTree tree;
	tree.set_root (&get_state ());
	if (!tree.write (path)) {
		Kiln::error << string_compose ("The %1 file was not saved: %2", file_description (),
					       tree.error_message ())
			    << endmsg;
		return -1;
	}
	return 0;
}

void
ConfigurationFile::add_variable (Kiln::ConfigVariableBase& var)
{
	// Only the pointer is kept, so the variable must live as long as this object is used. The
	// order of the calls is also the order in the file and of the change signals.
	_variables.push_back (&var);
}

void
ConfigurationFile::map_parameters (boost::function<void (std::string)>& functor)
{
	for (Kiln::ConfigVariableBase const* v : _variables) {
		functor (v->name ());
	}
}

XMLNode&
ConfigurationFile::get_variables ()
{
	// Made with new and not kept here, so the node belongs to whoever receives the reference.
	XMLNode* node = new XMLNode ("Config");
	for (Kiln::ConfigVariableBase const* v : _variables) {
		v->add_to_node (*node);
	}
	return *node;
}

void
ConfigurationFile::set_variables (XMLNode const& node)
{
	for (Kiln::ConfigVariableBase* v : _variables) {
		if (set_variable_from_node (*v, node)) {
			// Sent right after each variable is set, so a handler may still see old values in the
			// variables that come later in the list.
			ParameterChanged (v->name ()); /* EMIT SIGNAL */
		}
	}
}

bool
ConfigurationFile::set_variable_from_node (Kiln::ConfigVariableBase& var, XMLNode const& node)
{
	try {
		return var.set_from_node (node);
	} catch (Kiln::unknown_enumeration const& e) {
		// An enum name that is not registered costs this one option; set_variables goes on with
		// the rest. Other exceptions pass through.
		Kiln::warning << string_compose ("Option %1 ignored: %2", var.name (), e.what ()) << endmsg;
		return false;
	}
}

} // namespace SORREL
