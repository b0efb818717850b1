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

void
Session::step_edit_status_change (bool yn)
{
	if (yn) {
		if (_step_editors.fetch_add (1) == 0) {
			StepEditStatusChange (true); /* EMIT SIGNAL */
		}
	} else {
		int n = _step_editors.load ();
		while (n > 0 && !_step_editors.compare_exchange_weak (n, n - 1)) {
		}
		if (n == 1) {
			StepEditStatusChange (false); /* EMIT SIGNAL */
		}
	}
}

} // namespace SORREL
