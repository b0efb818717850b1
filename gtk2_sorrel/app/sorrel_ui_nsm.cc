/* The application object under a session manager: the start-up
 * handshake and the reports of the session's modified state. */
#include <cstdlib>

#include <glib.h>

#include "guikit/action_manager.h"
#include "kiln/error.h"
#include "sorrel/session.h"

#include "app/nsm_client.h"
#include "app/sorrel_ui.h"
#include "config/i18n.h"

int
SORREL_UI::nsm_init ()
{
	const char* nsm_url = getenv ("NSM_URL");
	if (!nsm_url) {
		return 0;
	}

	session_manager_client = new NSM_Client;
	if (session_manager_client->init (nsm_url)) {
		delete session_manager_client;
		session_manager_client = nullptr;
		Kiln::error << _ ("NSM: initialization failed") << endmsg;
		return -1;
	}

	const char* self = getenv ("SORREL_SELF");
	session_manager_client->announce ("MartenZeta", ":dirty:", self ? self : "sorrel6");

	/* a manager answers at once; the growing pause spares the processor */
	for (int i = 0; i < 5000; ++i) {
		session_manager_client->check (0);
		g_usleep (i);
		if (session_manager_client->is_active ()) {
			break;
		}
	}
	if (!session_manager_client->is_active ()) {
		Kiln::error << _ ("NSM server did not announce itself") << endmsg;
		return -1;
	}

	for (int i = 0; i < 5000 && !session_manager_client->get_client_id (); ++i) {
		session_manager_client->check (0);
		g_usleep (1000);
	}
	if (!session_manager_client->get_client_id ()) {
		Kiln::error << _ ("NSM: no client ID provided") << endmsg;
		return -1;
	}

	/* the open request waits in the platform layer; the start-up machine
	 * takes it and loads (or makes) the session once the engine runs */
	return 0;
}

void
SORREL_UI::nsm_session_loaded ()
{
	if (!session_manager_client || !_session) {
		return;
	}
	/* the manager names the session: the program does not choose another */
	for (const char* name : { "SaveAs", "Rename", "New", "Open", "Recent", "Close" }) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Main", name, false)) {
			act->set_sensitive (false);
		}
	}
}

void
SORREL_UI::report_to_session_manager ()
{
	if (!session_manager_client || !session_manager_client->is_active ()) {
		return;
	}
	session_manager_client->check (0);
	const bool dirty = _session && _session->dirty ();
	if (session_manager_dirty && !dirty) {
		session_manager_client->is_clean ();
		session_manager_dirty = false;
	} else if (!session_manager_dirty && dirty) {
		session_manager_client->is_dirty ();
		session_manager_dirty = true;
	}
}
