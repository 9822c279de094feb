// The information click: in information mode every mouse-up on the main map view either places an
// information point (while the information-point switch is on) or identifies the object under the
// cursor, shows its type and name in the main window's short-information box and, with the
// more-information switch on, opens the information window of the object's kind.
#pragma once

#include <QString>
#include <Qt>

class QObject;
class TMapObj;

// The classifier code of an enterprise, a source of emissions.
constexpr int EnterpriseObjectCode = 51131000;

// The window a click opens for an object, in the order the kinds are tested.
enum TInfoWindow {
    iwEmissions,
    iwRiver,
    iwReservoir,
    iwPond,
    iwStvor,
    iwDistrict,
    iwDocInfo,
    iwSoil,
    iwHydropost,  // a gauging post of the kind the map's settings name
    iwObjectCard, // the object card with a whole-number record id
    iwAllObjects  // the documents-only window
};

struct TInfoTarget {
    TInfoWindow Window = iwAllObjects;
    QString Key;    // the text key: the property's value as the kit gives it, '' when absent
    int Number = 0; // the pond number (-1 without the property) or the object card's record id
};

// The window and key for the object Obj holds. A gauging post is recognised by the classifier code
// the map's settings name for it and is tested after the soil places, before the object card. A pond
// number that is not a whole number raises numbers::EConvertError.
TInfoTarget InfoTargetOf(TMapObj *Obj);

// The click's body; TEditToolbarInfo::MouseUp hands every mouse-up in information mode here.
// Button and Shift are not looked at: any button acts.
void InfoClickMouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
