/*
 * Keeps window state as named nodes under one "instant" root, read from the folder's file when
 * first needed and held in memory afterwards. get, add and save all start with load, so none of
 * them depends on being called in a certain order.
 */
#include "sorrel/instant_xml.h"

#include <cstdio>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

namespace SORREL {

InstantXML::InstantXML () {}

InstantXML::~InstantXML () {}

void
InstantXML::set_folder (std::string const& folder)
{
	if (folder != _folder) {
		_folder = folder;
		// Drops the old folder's tree without saving it, and with it the nodes that get handed
		// out. The next access loads from the new folder.
		_root.reset ();
	}
}

std::string
InstantXML::path () const
{
	return _folder.empty () ? std::string () : Glib::build_filename (_folder, "instant.xml");
}

void
InstantXML::load ()
{
	if (_root) {
		return;
	}
	// Set before anything can fail, so that every way out leaves a root for the callers to
	// dereference.
	_root.reset (new XMLNode ("instant"));
	std::string const p = path ();
	if (p.empty () || !g_file_test (p.c_str (), G_FILE_TEST_EXISTS)) {
		return;
	}
	XMLTree tree;
	if (tree.read (p) && tree.root () && tree.root ()->name () == "instant") {
		// Copied because the parsed root goes away with the local tree.
		_root.reset (new XMLNode (*tree.root ()));
		return;
	}
	/* kept for whoever wants to look into it: the next save would overwrite it */
	std::string const aside = p + ".damaged";
	if (g_rename (p.c_str (), aside.c_str ()) == 0) {
		Kiln::warning << string_compose ("The window state file %1 cannot be read (%2); it was moved to %3", p,
						 tree.error_message (), aside)
			      << endmsg;
	} else {
		Kiln::warning << string_compose ("The window state file %1 cannot be read (%2)", p,
						 tree.error_message ())
			      << endmsg;
	}
}

XMLNode*
InstantXML::get (std::string const& name)
{
	load ();
	return _root->child (name);
}

bool
InstantXML::add (XMLNode& node, bool write_to_file)
{
	load ();
	// A caller may pass back the very node it had from get; removing by name would then delete it
	// just before it is added again.
	if (_root->child (node.name ()) != &node) {
		_root->remove_nodes_and_delete (node.name ());
		_root->add_child_nocopy (node);
	}
	return write_to_file ? save () : true;
}

bool
InstantXML::save ()
{
	load ();
	std::string const p = path ();
	if (p.empty ()) {
		return false;
	}
	XMLTree tree;
	// The tree gets a copy of its own, as _root has to outlive it.
	tree.set_root (new XMLNode (*_root));
	if (!tree.write (p)) {
		Kiln::error << string_compose ("The window state file %1 was not saved: %2", p, tree.error_message ())
			    << endmsg;
		return false;
	}
	return true;
}

} // namespace SORREL
