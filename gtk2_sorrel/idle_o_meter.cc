/*
 * Gives the dialog its translated title and leaves the rest to SorrelDialog.
 */
#include "idle_o_meter.h"

#include "i18n.h"

IdleOMeter::IdleOMeter ()
	: SorrelDialog (_("Idle O Meter"), false, false)
{
}
