/*
 * Hands the application id and signature to the shared ad client before starting the session, then
 * asks for an interstitial.
 */
#include "mobile/launchreporter/chartboostlaunchreporter.h"

#include "host/servicerecorders.h"

void TChartBoostLaunchReporter::ReportLaunchDirectlyWithSDK(CV52::str appId, CV52::str appSignature) {
  CV52::TAdNetworkClient& client = CV52::THostAdNetwork::SharedInstance();
  client.SetAppId(appId);
  client.SetAppSignature(appSignature);
  client.StartSession();
  client.ShowInterstitial();
}
