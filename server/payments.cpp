/*
 * Demo charging: any non-negative amount succeeds with a random "demo-" reference.
 */
#include "payments.h"

#include "random.h"

PaymentResult DemoPaymentProvider::charge(const PaymentRequest& request)
{
    if (request.amount < 0)
        return { false, "", "Noto'g'ri summa" };
    return { true, "demo-" + secrets::hexToken(8), "" };
}
