/* The widget set's view of the GUI configuration.
 *
 * The program's configuration object derives from this class and publishes
 * itself in _instance; widgets read colours, the interface scale and the
 * prelight switch through it, and refetch on ColorsChanged and DPIChanged.
 * GUI thread only.
 */
#pragma once

#include <stdint.h>
#include <string>

#include <sigc++/signal.h>

#include "kiln/stateful.h"

namespace SorrelWidgets {

class UIConfigurationBase : public Kiln::Stateful
{
public:
	UIConfigurationBase () {}
	virtual ~UIConfigurationBase ();

	static UIConfigurationBase& instance () { return *_instance; }

	sigc::signal<void> ColorsChanged;
	sigc::signal<void> DPIChanged;

	virtual float get_ui_scale () = 0;
	virtual bool get_widget_prelight () const = 0;
	virtual uint32_t color (std::string const&, bool* failed = 0) const = 0;

	static UIConfigurationBase* _instance;
};

} // namespace SorrelWidgets
