// Paying for a book goes through a payment provider. The demo provider accepts every
// payment at once; a real acquirer is another implementation of the same interface.
#pragma once

#include <cstdint>
#include <string>

struct PaymentRequest
{
    int64_t userId = 0;
    int64_t bookId = 0;
    int64_t amount = 0; // so'm
    std::string orderId; // the purchase's order number: one charge per order
};

struct PaymentResult
{
    bool paid = false;
    std::string reference; // the provider's id of the payment
    std::string error; // shown to the buyer when not paid
};

class PaymentProvider
{
public:
    virtual ~PaymentProvider() = default;
    virtual std::string name() const = 0;
    virtual PaymentResult charge(const PaymentRequest& request) = 0;
};

class DemoPaymentProvider : public PaymentProvider
{
public:
    std::string name() const override { return "demo"; }
    PaymentResult charge(const PaymentRequest& request) override;
};
