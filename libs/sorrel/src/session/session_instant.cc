/* The windows' own state of a session, beside its state file. */
#include "sorrel/session.h"
#include "sorrel/session_state.h"

#include "sorrel/instant_xml.h"

namespace SORREL {

void
SessionState::add_instant_xml (XMLNode& node, bool write_to_file)
{
	_instant_xml->set_folder (_session._path);
	_instant_xml->add (node, write_to_file && _writable);
}

XMLNode*
SessionState::instant_xml (std::string const& name)
{
	_instant_xml->set_folder (_session._path);
	return _instant_xml->get (name);
}

} // namespace SORREL
