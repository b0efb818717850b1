/* InstantXML: the windows' own state (the editor's view, the mixer's
 * layout, ...) kept in a file of its own beside the session's state or
 * the user's configuration, "instant.xml", one child node per window.
 * Saving it is not saving the session: a view changed and the session
 * closed without saving still comes back as it was.
 *
 * Read on first use. A file that cannot be read is told, set aside
 * (".damaged") so that nothing is lost, and the state starts empty. Each
 * write goes to a temporary file first. Non-audio threads; the GUI's.
 */
#pragma once

#include <memory>
#include <string>

class XMLNode;

namespace SORREL {

class InstantXML
{
public:
	InstantXML ();
	~InstantXML ();

	/* the folder the file is in; nothing is read or written without one */
	void set_folder (std::string const&);
	std::string path () const;

	/* the child of that name, or null */
	XMLNode* get (std::string const& name);
	/* takes the node (made with new), replacing the child of its name;
	 * write_to_file saves at once. False when that save failed (told). */
	bool add (XMLNode& node, bool write_to_file);
	bool save ();

private:
	void load ();
	std::string _folder;
	std::unique_ptr<XMLNode> _root;
};

} // namespace SORREL
