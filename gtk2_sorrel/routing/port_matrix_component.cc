#include "routing/port_matrix_component.h"

#include "config/ui_configuration.h"

uint32_t
PortMatrixComponent::grid_spacing ()
{
	return (uint32_t) (24.f * UIConfiguration::instance ().get_ui_scale ());
}
