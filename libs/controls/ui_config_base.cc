/*
 * Drops the shared instance pointer when the object it names is destroyed.
 */
#include "controls/ui_config_base.h"

namespace SorrelWidgets {

UIConfigurationBase* UIConfigurationBase::_instance = 0;

UIConfigurationBase::~UIConfigurationBase ()
{
	if (_instance == this) {
		_instance = 0;
	}
}

} // namespace SorrelWidgets
