#include "routing/bundle_manager.h"

#include "config/i18n.h"

BundleManager::BundleManager (SORREL::Session* s)
	: SorrelDialog (_ ("Bundle Manager"), false, false)
{
	set_session (s);
}
